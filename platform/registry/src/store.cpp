#include "store.h"

#include <locale.h>
#include <unistd.h>
#include <wctype.h>

#include <chrono>
#include <cstring>
#include <exception>
#include <thread>

#include "kestrel/state_root.h"

namespace kestrel {
namespace registry {

    namespace {

        struct Connection {
            std::mutex mu;
            sqlite3* db = nullptr;
            pid_t owner = 0; // a forked child must not share its parent's connection
            std::unordered_map<std::string, sqlite3_stmt*> stmts;

            void Close()
            {
                for (auto& s : stmts)
                    sqlite3_finalize(s.second);
                stmts.clear();
                if (db)
                    sqlite3_close_v2(db);
                db = nullptr;
            }
        };

        // Never destroyed: handles may be used from other static destructors.
        Connection& Conn()
        {
            static Connection* c = new Connection;
            return *c;
        }

        constexpr int kBusyTimeoutMs = 10000;
        constexpr int kSchemaVersion = 1;

        std::string FoldBytes(std::u16string_view folded)
        {
            // Big-endian so that SQLite's memcmp ordering is UTF-16 code-unit order.
            std::string out(folded.size() * 2, '\0');
            for (std::size_t i = 0; i < folded.size(); ++i) {
                out[2 * i] = static_cast<char>(folded[i] >> 8);
                out[2 * i + 1] = static_cast<char>(folded[i] & 0xff);
            }
            return out;
        }

    } // namespace

    std::u16string Fold(std::u16string_view name)
    {
        static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        std::u16string out(name);
        for (auto& c : out) {
            if (c < 0x80) {
                if (c >= u'a' && c <= u'z')
                    c = static_cast<char16_t>(c - 0x20);
            } else if ((c < 0xD800 || c > 0xDFFF) && loc) {
                wint_t u = towupper_l(static_cast<wint_t>(c), loc);
                // Only mappings that stay one UTF-16 unit, as Windows' table.
                if (u <= 0xFFFF && (u < 0xD800 || u > 0xDFFF))
                    c = static_cast<char16_t>(u);
            }
        }
        return out;
    }

    std::int64_t NowFiletime()
    {
        using namespace std::chrono;
        auto since = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
        return since / 100 + 116444736000000000LL;
    }

    // ---- Query ----

    Query::~Query()
    {
        if (s_) {
            sqlite3_reset(s_);
            sqlite3_clear_bindings(s_);
        }
    }

    Query& Query::Bind(int i, std::int64_t v)
    {
        if (s_)
            sqlite3_bind_int64(s_, i, v);
        return *this;
    }

    Query& Query::BindText(int i, std::u16string_view v) { return BindBytes(i, v.data(), v.size() * sizeof(char16_t)); }

    Query& Query::BindFold(int i, std::u16string_view folded)
    {
        std::string b = FoldBytes(folded);
        return BindBytes(i, b.data(), b.size());
    }

    Query& Query::BindBytes(int i, const void* p, std::size_t n)
    {
        if (!s_)
            return *this;
        // An empty blob, never NULL: the columns are NOT NULL.
        if (n == 0)
            sqlite3_bind_zeroblob(s_, i, 0);
        else
            sqlite3_bind_blob64(s_, i, p, n, SQLITE_TRANSIENT);
        return *this;
    }

    int Query::Step() { return s_ ? sqlite3_step(s_) : SQLITE_ERROR; }

    std::int64_t Query::Int(int col) const { return sqlite3_column_int64(s_, col); }

    std::u16string Query::Text(int col) const
    {
        const void* p = sqlite3_column_blob(s_, col);
        int n = sqlite3_column_bytes(s_, col);
        std::u16string out(static_cast<std::size_t>(n) / 2, u'\0');
        if (p && n >= 2)
            std::memcpy(&out[0], p, out.size() * 2);
        return out;
    }

    std::string Query::Bytes(int col) const
    {
        const void* p = sqlite3_column_blob(s_, col);
        int n = sqlite3_column_bytes(s_, col);
        return p && n > 0 ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
    }

    // ---- Session ----

    Session::Session()
        : lock_(Conn().mu)
    {
    }

    Session::~Session()
    {
        if (inTxn_)
            Exec("ROLLBACK");
    }

    Query Session::Prepare(const char* sql)
    {
        Connection& c = Conn();
        auto it = c.stmts.find(sql);
        if (it != c.stmts.end())
            return Query(it->second);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(c.db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            return Query(nullptr);
        }
        c.stmts.emplace(sql, s);
        return Query(s);
    }

    LONG Session::Error(int rc) const
    {
        switch (rc & 0xff) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return ERROR_SUCCESS;
        case SQLITE_NOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return ERROR_BADDB;
        case SQLITE_CANTOPEN:
            return ERROR_CANTOPEN;
        case SQLITE_READONLY:
        case SQLITE_FULL:
            return ERROR_CANTWRITE;
        default:
            return write_ ? ERROR_CANTWRITE : ERROR_CANTREAD;
        }
    }

    LONG Session::Exec(const char* sql)
    {
        Query q = Prepare(sql);
        int rc;
        while ((rc = q.Step()) == SQLITE_ROW) { }
        return rc == SQLITE_DONE ? ERROR_SUCCESS : Error(rc);
    }

    LONG Session::Open()
    {
        Connection& c = Conn();
        if (c.db && c.owner != getpid()) {
            // Closing would touch the parent's locks and journal; leave it be.
            c.db = nullptr;
            c.stmts.clear();
        }
        if (c.db)
            return ERROR_SUCCESS;

        std::string path;
        try {
            path = StateRoot() + "/registry.db";
        } catch (const std::exception&) {
            return ERROR_CANTOPEN;
        }
        int rc = sqlite3_open_v2(
            path.c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            c.Close();
            return ERROR_CANTOPEN;
        }
        c.owner = getpid();
        sqlite3_busy_timeout(c.db, kBusyTimeoutMs);

        // Switching to WAL needs a moment alone with the file; another process
        // opening at the same time can make it report busy.
        LONG err = ERROR_CANTOPEN;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
        for (;;) {
            Query q = Prepare("PRAGMA journal_mode=WAL");
            rc = q.Step();
            if (rc == SQLITE_ROW) {
                err = ERROR_SUCCESS;
                break;
            }
            if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) {
                err = Error(rc);
                break;
            }
            if (std::chrono::steady_clock::now() > deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (err == ERROR_SUCCESS)
            err = Exec("PRAGMA synchronous=FULL");
        if (err == ERROR_SUCCESS)
            err = InitSchema();
        if (err != ERROR_SUCCESS) {
            if (inTxn_)
                Exec("ROLLBACK");
            inTxn_ = false;
            c.Close();
        }
        return err;
    }

    LONG Session::InitSchema()
    {
        {
            Query q = Prepare("PRAGMA user_version");
            int rc = q.Step();
            if (rc != SQLITE_ROW)
                return Error(rc);
            if (q.Int(0) >= kSchemaVersion)
                return ERROR_SUCCESS;
        }
        LONG err = Begin(true);
        if (err != ERROR_SUCCESS)
            return err;
        {
            // Another process may have finished the job while we waited.
            Query q = Prepare("PRAGMA user_version");
            int rc = q.Step();
            if (rc != SQLITE_ROW)
                return Error(rc);
            if (q.Int(0) >= kSchemaVersion)
                return Commit();
        }
        static const char* const kTables[] = {
            "CREATE TABLE IF NOT EXISTS keys("
            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " parent INTEGER NOT NULL,"
            " name BLOB NOT NULL,"
            " fold BLOB NOT NULL,"
            " mtime INTEGER NOT NULL,"
            " UNIQUE(parent, fold))",
            "CREATE TABLE IF NOT EXISTS vals("
            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " key INTEGER NOT NULL,"
            " name BLOB NOT NULL,"
            " fold BLOB NOT NULL,"
            " type INTEGER NOT NULL,"
            " data BLOB NOT NULL,"
            " UNIQUE(key, fold))",
        };
        for (const char* sql : kTables) {
            // DDL is run once, so it skips the statement cache.
            char* msg = nullptr;
            int rc = sqlite3_exec(Conn().db, sql, nullptr, nullptr, &msg);
            sqlite3_free(msg);
            if (rc != SQLITE_OK)
                return Error(rc);
        }
        struct Hive {
            KeyId id;
            const char16_t* name;
        };
        static const Hive kHives[] = { { kMachineHive, u"HKEY_LOCAL_MACHINE" }, { kUserHive, u"HKEY_CURRENT_USER" },
            { kUsersHive, u"HKEY_USERS" } };
        for (const Hive& h : kHives) {
            Query q = Prepare("INSERT OR IGNORE INTO keys(id, parent, name, fold, mtime) VALUES(?, 0, ?, ?, ?)");
            q.Bind(1, h.id).BindText(2, h.name).BindFold(3, Fold(h.name)).Bind(4, NowFiletime());
            int rc = q.Step();
            if (rc != SQLITE_DONE)
                return Error(rc);
        }
        // Keys every Windows machine has, and that the classes view is made of.
        const std::vector<std::u16string> classes = { u"Software", u"Classes" };
        for (KeyId hive : { kMachineHive, kUserHive }) {
            KeyId id;
            bool created;
            err = CreatePath(hive, classes, 0, &id, &created);
            if (err != ERROR_SUCCESS)
                return err;
        }
        err = Exec("PRAGMA user_version=1");
        if (err != ERROR_SUCCESS)
            return err;
        return Commit();
    }

    LONG Session::Begin(bool write)
    {
        write_ = write;
        LONG err = Exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
        if (err == ERROR_SUCCESS)
            inTxn_ = true;
        return err;
    }

    LONG Session::Commit()
    {
        LONG err = Exec("COMMIT");
        if (err == ERROR_SUCCESS)
            inTxn_ = false;
        return err;
    }

    // ---- keys ----

    LONG Session::KeyExists(KeyId id)
    {
        Query q = Prepare("SELECT 1 FROM keys WHERE id = ?");
        q.Bind(1, id);
        int rc = q.Step();
        if (rc == SQLITE_ROW)
            return ERROR_SUCCESS;
        return rc == SQLITE_DONE ? ERROR_KEY_DELETED : Error(rc);
    }

    LONG Session::FindChild(KeyId parent, std::u16string_view name, KeyId* out)
    {
        Query q = Prepare("SELECT id FROM keys WHERE parent = ? AND fold = ?");
        q.Bind(1, parent).BindFold(2, Fold(name));
        int rc = q.Step();
        if (rc == SQLITE_ROW) {
            *out = q.Int(0);
            return ERROR_SUCCESS;
        }
        return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : Error(rc);
    }

    LONG Session::Walk(KeyId from, const std::vector<std::u16string>& path, std::size_t count, KeyId* out)
    {
        KeyId id = from;
        for (std::size_t i = 0; i < count && i < path.size(); ++i) {
            LONG err = FindChild(id, path[i], &id);
            if (err != ERROR_SUCCESS)
                return err;
        }
        *out = id;
        return ERROR_SUCCESS;
    }

    LONG Session::CreatePath(
        KeyId from, const std::vector<std::u16string>& path, std::size_t begin, KeyId* out, bool* created)
    {
        *created = false;
        KeyId id = from;
        for (std::size_t i = begin; i < path.size(); ++i) {
            KeyId child;
            LONG err = FindChild(id, path[i], &child);
            if (err == ERROR_FILE_NOT_FOUND) {
                std::int64_t now = NowFiletime();
                Query q = Prepare("INSERT INTO keys(parent, name, fold, mtime) VALUES(?, ?, ?, ?)");
                q.Bind(1, id).BindText(2, path[i]).BindFold(3, Fold(path[i])).Bind(4, now);
                int rc = q.Step();
                if (rc != SQLITE_DONE)
                    return Error(rc);
                child = sqlite3_last_insert_rowid(Conn().db);
                err = Touch(id);
                *created = true;
            }
            if (err != ERROR_SUCCESS)
                return err;
            id = child;
        }
        *out = id;
        return ERROR_SUCCESS;
    }

    LONG Session::Touch(KeyId id)
    {
        Query q = Prepare("UPDATE keys SET mtime = ? WHERE id = ?");
        q.Bind(1, NowFiletime()).Bind(2, id);
        int rc = q.Step();
        return rc == SQLITE_DONE ? ERROR_SUCCESS : Error(rc);
    }

    LONG Session::HasSubkeys(KeyId id, bool* any)
    {
        Query q = Prepare("SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
        q.Bind(1, id);
        int rc = q.Step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return Error(rc);
        *any = rc == SQLITE_ROW;
        return ERROR_SUCCESS;
    }

    LONG Session::DeleteContents(KeyId id)
    {
        static const char* const kSql[] = {
            "WITH RECURSIVE sub(id) AS (SELECT id FROM keys WHERE parent = ?1"
            " UNION ALL SELECT k.id FROM keys k JOIN sub ON k.parent = sub.id)"
            " DELETE FROM vals WHERE key = ?1 OR key IN sub",
            "WITH RECURSIVE sub(id) AS (SELECT id FROM keys WHERE parent = ?1"
            " UNION ALL SELECT k.id FROM keys k JOIN sub ON k.parent = sub.id)"
            " DELETE FROM keys WHERE id IN sub",
        };
        for (const char* sql : kSql) {
            Query q = Prepare(sql);
            q.Bind(1, id);
            int rc = q.Step();
            if (rc != SQLITE_DONE)
                return Error(rc);
        }
        return Touch(id);
    }

    LONG Session::DeleteKey(KeyId id)
    {
        KeyId parent = 0;
        {
            Query q = Prepare("SELECT parent FROM keys WHERE id = ?");
            q.Bind(1, id);
            int rc = q.Step();
            if (rc == SQLITE_DONE)
                return ERROR_KEY_DELETED;
            if (rc != SQLITE_ROW)
                return Error(rc);
            parent = q.Int(0);
        }
        LONG err = DeleteContents(id);
        if (err != ERROR_SUCCESS)
            return err;
        Query q = Prepare("DELETE FROM keys WHERE id = ?");
        q.Bind(1, id);
        int rc = q.Step();
        if (rc != SQLITE_DONE)
            return Error(rc);
        return Touch(parent);
    }

    // ---- values ----

    LONG Session::GetValue(KeyId key, std::u16string_view name, ValueData* out)
    {
        Query q = Prepare("SELECT type, data FROM vals WHERE key = ? AND fold = ?");
        q.Bind(1, key).BindFold(2, Fold(name));
        int rc = q.Step();
        if (rc == SQLITE_DONE)
            return ERROR_FILE_NOT_FOUND;
        if (rc != SQLITE_ROW)
            return Error(rc);
        out->type = static_cast<DWORD>(q.Int(0));
        out->bytes = q.Bytes(1);
        return ERROR_SUCCESS;
    }

    LONG Session::SetValue(KeyId key, std::u16string_view name, DWORD type, const void* data, std::size_t size)
    {
        // An existing value keeps its name's case and its place in the enumeration.
        Query q = Prepare("INSERT INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)"
                          " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
        q.Bind(1, key).BindText(2, name).BindFold(3, Fold(name)).Bind(4, type).BindBytes(5, data, size);
        int rc = q.Step();
        if (rc != SQLITE_DONE)
            return Error(rc);
        return Touch(key);
    }

    LONG Session::DeleteValue(KeyId key, std::u16string_view name)
    {
        Query q = Prepare("DELETE FROM vals WHERE key = ? AND fold = ?");
        q.Bind(1, key).BindFold(2, Fold(name));
        int rc = q.Step();
        if (rc != SQLITE_DONE)
            return Error(rc);
        if (sqlite3_changes(Conn().db) == 0)
            return ERROR_FILE_NOT_FOUND;
        return Touch(key);
    }

    LONG Session::DeleteAllValues(KeyId key)
    {
        Query q = Prepare("DELETE FROM vals WHERE key = ?");
        q.Bind(1, key);
        int rc = q.Step();
        if (rc != SQLITE_DONE)
            return Error(rc);
        return Touch(key);
    }

    // ---- enumeration ----

    LONG Session::ListSubkeys(KeyId key, std::vector<SubkeyInfo>* out)
    {
        out->clear();
        Query q = Prepare("SELECT name, mtime FROM keys WHERE parent = ? ORDER BY fold");
        q.Bind(1, key);
        int rc;
        while ((rc = q.Step()) == SQLITE_ROW) {
            SubkeyInfo s;
            s.name = q.Text(0);
            s.fold = Fold(s.name);
            s.mtime = q.Int(1);
            out->push_back(std::move(s));
        }
        return rc == SQLITE_DONE ? ERROR_SUCCESS : Error(rc);
    }

    LONG Session::SubkeyAt(KeyId key, DWORD index, SubkeyInfo* out)
    {
        Query q = Prepare("SELECT name, mtime FROM keys WHERE parent = ? ORDER BY fold LIMIT 1 OFFSET ?");
        q.Bind(1, key).Bind(2, index);
        int rc = q.Step();
        if (rc == SQLITE_DONE)
            return ERROR_NO_MORE_ITEMS;
        if (rc != SQLITE_ROW)
            return Error(rc);
        out->name = q.Text(0);
        out->mtime = q.Int(1);
        return ERROR_SUCCESS;
    }

    LONG Session::ValueAt(KeyId key, DWORD index, ValueInfo* out)
    {
        Query q = Prepare("SELECT name, type, data FROM vals WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?");
        q.Bind(1, key).Bind(2, index);
        int rc = q.Step();
        if (rc == SQLITE_DONE)
            return ERROR_NO_MORE_ITEMS;
        if (rc != SQLITE_ROW)
            return Error(rc);
        out->name = q.Text(0);
        out->data.type = static_cast<DWORD>(q.Int(1));
        out->data.bytes = q.Bytes(2);
        return ERROR_SUCCESS;
    }

    LONG Session::ValueStats(KeyId key, DWORD* count, DWORD* maxName, DWORD* maxData)
    {
        Query q = Prepare("SELECT count(*), coalesce(max(length(name)), 0), coalesce(max(length(data)), 0)"
                          " FROM vals WHERE key = ?");
        q.Bind(1, key);
        int rc = q.Step();
        if (rc != SQLITE_ROW)
            return Error(rc);
        *count = static_cast<DWORD>(q.Int(0));
        *maxName = static_cast<DWORD>(q.Int(1) / 2);
        *maxData = static_cast<DWORD>(q.Int(2));
        return ERROR_SUCCESS;
    }

    LONG Session::KeyTime(KeyId key, std::int64_t* mtime)
    {
        Query q = Prepare("SELECT mtime FROM keys WHERE id = ?");
        q.Bind(1, key);
        int rc = q.Step();
        if (rc == SQLITE_DONE)
            return ERROR_KEY_DELETED;
        if (rc != SQLITE_ROW)
            return Error(rc);
        *mtime = q.Int(0);
        return ERROR_SUCCESS;
    }

} // namespace registry
} // namespace kestrel
