// The registry's storage: one SQLite database shared by every process, one
// connection per process behind a mutex. Keys are rows with a parent; names
// keep their case and are matched through an upper-cased copy.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "windef.h"
#include "winerror.h"

namespace kestrel {
namespace registry {

    using KeyId = std::int64_t;

    // Fixed rows for the three hives; HKEY_CLASSES_ROOT is a view over two of them.
    constexpr KeyId kMachineHive = 1;
    constexpr KeyId kUserHive = 2;
    constexpr KeyId kUsersHive = 3;

    // Windows compares key and value names by upper-casing each UTF-16 unit.
    std::u16string Fold(std::u16string_view name);

    struct ValueData {
        DWORD type = 0;
        std::string bytes;
    };

    struct SubkeyInfo {
        std::u16string name;
        std::u16string fold;
        std::int64_t mtime = 0; // FILETIME ticks
    };

    struct ValueInfo {
        std::u16string name;
        ValueData data;
    };

    std::int64_t NowFiletime();

    // A prepared statement that resets itself when the scope ends.
    class Query {
    public:
        explicit Query(sqlite3_stmt* s)
            : s_(s)
        {
        }
        Query(const Query&) = delete;
        Query& operator=(const Query&) = delete;
        ~Query();

        Query& Bind(int i, std::int64_t v);
        Query& BindText(int i, std::u16string_view v); // stored as raw UTF-16 bytes
        Query& BindFold(int i, std::u16string_view folded);
        Query& BindBytes(int i, const void* p, std::size_t n);

        // SQLITE_ROW, SQLITE_DONE or an error code.
        int Step();

        std::int64_t Int(int col) const;
        std::u16string Text(int col) const;
        std::string Bytes(int col) const;

    private:
        sqlite3_stmt* s_;
    };

    // Holds the process-wide lock for the length of one registry call.
    class Session {
    public:
        Session();
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;
        ~Session();

        // ERROR_SUCCESS once the database is open and its tables exist.
        LONG Open();

        // Writes take the database's write lock at once so concurrent writers
        // queue on the busy timeout instead of failing on a lock upgrade.
        LONG Begin(bool write);
        LONG Commit();

        // A cached statement; a statement that fails to prepare steps as an error.
        Query Prepare(const char* sql);

        // Maps an SQLite result to the Windows error a registry call reports.
        LONG Error(int rc) const;

        // Key and value primitives; all run inside a transaction begun by the caller.
        LONG KeyExists(KeyId id);                                           // ERROR_SUCCESS or ERROR_KEY_DELETED
        LONG FindChild(KeyId parent, std::u16string_view name, KeyId* out); // ERROR_FILE_NOT_FOUND if missing
        LONG Walk(KeyId from, const std::vector<std::u16string>& path, std::size_t count, KeyId* out);
        LONG CreatePath(
            KeyId from, const std::vector<std::u16string>& path, std::size_t begin, KeyId* out, bool* created);
        LONG Touch(KeyId id);
        LONG HasSubkeys(KeyId id, bool* any);
        LONG DeleteKey(KeyId id);      // the key, its values and everything below it
        LONG DeleteContents(KeyId id); // values and subkeys, keeping the key
        LONG GetValue(KeyId key, std::u16string_view name, ValueData* out);
        LONG SetValue(KeyId key, std::u16string_view name, DWORD type, const void* data, std::size_t size);
        LONG DeleteValue(KeyId key, std::u16string_view name);
        LONG DeleteAllValues(KeyId key);
        LONG ListSubkeys(KeyId key, std::vector<SubkeyInfo>* out);
        LONG SubkeyAt(KeyId key, DWORD index, SubkeyInfo* out); // ERROR_NO_MORE_ITEMS past the end
        LONG ValueAt(KeyId key, DWORD index, ValueInfo* out);
        LONG ValueStats(KeyId key, DWORD* count, DWORD* maxName, DWORD* maxData);
        LONG KeyTime(KeyId key, std::int64_t* mtime);

    private:
        LONG Exec(const char* sql);
        LONG InitSchema();

        std::unique_lock<std::mutex> lock_;
        bool inTxn_ = false;
        bool write_ = false;
    };

} // namespace registry
} // namespace kestrel
