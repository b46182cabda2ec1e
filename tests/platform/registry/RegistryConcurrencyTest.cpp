// Many writers at once, in processes and in threads: nothing may be lost.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "RegistryTesting.h"
#include "kestrel/utf.h"

extern char** environ;

namespace {

using regtest::ScratchKeyTest;

// Every writer number has to fit the value scheme w * 100000 + n, which stays unique while n is
// below 100000.
constexpr int kWriters = 8;
// Keep this a multiple of 10. The subkey count is checked as kPerWriter / 10, and with 95 the
// writers would create ten subkeys while the check expected nine.
constexpr int kPerWriter = 100;

// Where writer w put value n, as registry_writer.cpp lays it out.
void ExpectAllValues(HKEY key)
{
    int found = 0;
    for (int w = 0; w < kWriters; ++w) {
        for (int n = 0; n < kPerWriter; ++n) {
            std::u16string name = kestrel::ToUtf16("w" + std::to_string(w) + "." + std::to_string(n));
            // Every tenth value goes into a subkey named after n alone, so all writers share it.
            // Writer 3's value 20 is "w3.20" in Sub20 and holds 300020.
            std::u16string sub = n % 10 == 0 ? kestrel::ToUtf16("Sub" + std::to_string(n)) : u"";
            DWORD value = 0, size = sizeof value, type = 0;
            LONG err = RegGetValueW(
                key, sub.empty() ? nullptr : sub.c_str(), name.c_str(), RRF_RT_REG_DWORD, &type, &value, &size);
            EXPECT_EQ(err, ERROR_SUCCESS) << kestrel::ToUtf8(name);
            // Comparing the number as well as the name catches a value that was stored under
            // another writer's name.
            if (err == ERROR_SUCCESS && value == static_cast<DWORD>(w * 100000 + n))
                ++found;
        }
    }
    EXPECT_EQ(found, kWriters * kPerWriter);

    DWORD subkeys = 0, values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                  nullptr, nullptr),
        ERROR_SUCCESS);
    // Ten subkeys, Sub0 to Sub90, and not eighty: writers racing to create the same one must end
    // up in a single key.
    EXPECT_EQ(subkeys, static_cast<DWORD>(kPerWriter / 10));
    // Only values directly in the key are counted here: 8 * (100 - 10) = 720. An extra or doubled
    // entry would pass the loop above but fail this count.
    EXPECT_EQ(values, static_cast<DWORD>(kWriters * (kPerWriter - kPerWriter / 10)));
}

using RegistryConcurrencyTest = ScratchKeyTest;

TEST_F(RegistryConcurrencyTest, EightProcessesWritingAtOnceLoseNothing)
{
    std::string program = regtest::BinDir() + "/registry-test-writer";
    std::string path = kestrel::ToUtf8(path_);
    int gate[2];
    // Close-on-exec keeps the write end out of the children. A writer holding its own copy would
    // never see end of file on its stdin.
    ASSERT_EQ(pipe2(gate, O_CLOEXEC), 0);

    std::vector<pid_t> pids;
    for (int w = 0; w < kWriters; ++w) {
        std::string index = std::to_string(w), count = std::to_string(kPerWriter);
        char* argv[] = { program.data(), path.data(), index.data(), count.data(), nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The duplicate on descriptor 0 does not carry the close-on-exec flag, so it is the one
        // end of the gate that survives into the writer.
        posix_spawn_file_actions_adddup2(&actions, gate[0], 0);
        pid_t pid;
        int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(rc, 0) << program;
        pids.push_back(pid);
    }
    // Closing the gate's write end lets every writer go at the same moment.
    close(gate[0]);
    close(gate[1]);
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Both tests are needed, because a writer killed by a signal has no exit code to compare.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
    }
    // Runs only after every writer has been reaped, so no write is still under way.
    ExpectAllValues(key_);
}

TEST_F(RegistryConcurrencyTest, EightThreadsWritingWhileOthersReadLoseNothing)
{
    std::atomic<bool> done { false };
    std::atomic<int> readerErrors { 0 };
    // Readers enumerate and open the key being filled the whole time.
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                HKEY key;
                if (RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
                    ++readerErrors;
                    continue;
                }
                char16_t name[64];
                for (DWORD i = 0;; ++i) {
                    // The call overwrites cch with the length of the name, so the capacity has to
                    // be set again for each index.
                    DWORD cch = 64;
                    LONG err = RegEnumValueW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
                    if (err == ERROR_NO_MORE_ITEMS)
                        break;
                    // The longest name here, "w7.99", fits easily in 64 characters. Entries may
                    // shift between calls as writers add more, so only error codes are judged, not
                    // which names turn up.
                    if (err != ERROR_SUCCESS) {
                        ++readerErrors;
                        break;
                    }
                }
                RegCloseKey(key);
            }
        });
    }
    std::vector<std::thread> writers;
    std::atomic<int> writerErrors { 0 };
    for (int w = 0; w < kWriters; ++w) {
        // w is copied because the loop changes it while the thread runs. The error counter is
        // shared by reference and therefore atomic.
        writers.emplace_back([&, w] {
            for (int n = 0; n < kPerWriter; ++n) {
                std::u16string where = path_;
                if (n % 10 == 0)
                    where += kestrel::ToUtf16("\\Sub" + std::to_string(n));
                HKEY key;
                // Opens the key if another thread has already created it, so losing the race for a
                // SubN is not an error.
                if (RegCreateKeyExW(
                        HKEY_CURRENT_USER, where.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)
                    != ERROR_SUCCESS) {
                    ++writerErrors;
                    continue;
                }
                std::u16string name = kestrel::ToUtf16("w" + std::to_string(w) + "." + std::to_string(n));
                DWORD value = static_cast<DWORD>(w * 100000 + n);
                if (RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value)
                    != ERROR_SUCCESS)
                    ++writerErrors;
                RegCloseKey(key);
            }
        });
    }
    for (auto& t : writers)
        t.join();
    // Set only after the writers are joined, so reading overlaps all the writing. Joining the
    // readers before this would wait forever.
    done = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(writerErrors, 0);
    EXPECT_EQ(readerErrors, 0);
    ExpectAllValues(key_);
}

} // namespace
