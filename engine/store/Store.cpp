/*
 * Keeps keys and values in one SQLite table and decides what to run on when the file cannot be
 * used. The constructor leads to OpenFile(), which ends on the file itself, on a fresh file after
 * the old one is moved aside, or on a database in memory; notKept_ holds the reason when changes
 * will be lost. Each of these paths goes through OpenConnection() and then Setup(), which also
 * prepares the three statements that Get(), Put() and DeleteKey() share. Below the store come a
 * lock holder on its own connection, the store kept per environment, and the PlayerPrefs functions
 * that forward to it.
 */
#include "engine/store/Store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

// How long an open or a write waits for another program's lock before it gives up.
constexpr int kBusyTimeoutMs = 2000;
// The write-ahead files that belong to a store file.
const char* const kSidecars[] = {"-wal", "-shm"};

// What a failed open or set-up means for the file.
enum class OpenFailure { None, Damaged, Locked, Unwritable };

OpenFailure Classify(int rc) {
  // Extended SQLite codes carry the primary code in the low byte: SQLITE_BUSY_RECOVERY is 261, and
  // 261 & 0xff is 5, SQLITE_BUSY. SQLITE_READONLY and the other codes not listed fall to
  // Unwritable, which leaves the file in place.
  switch (rc & 0xff) {
    case SQLITE_OK: return OpenFailure::None;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return OpenFailure::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return OpenFailure::Locked;
    default: return OpenFailure::Unwritable;
  }
}

// A file: URI of a local path, for SQLite's read-only and immutable opens.
std::string FileUri(const std::string& path, const char* query) {
  static const char* hex = "0123456789ABCDEF";
  std::error_code ec;
  std::string uri = "file:";
  for (unsigned char c : fs::absolute(path, ec).string()) {
    // '?' and '#' would end the path part of the URI and '%' would start an escape, so they are
    // written as escapes, as are spaces, control characters and bytes outside ASCII: a space
    // (0x20) becomes "%20".
    if (c == '%' || c == '?' || c == '#' || c < 0x21 || c > 0x7e) {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + "?" + query;
}

// lstat: what is at a path, links not followed; 0 when nothing is.
mode_t TypeAt(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// SQLite refuses a link anywhere in a path it must not follow, so the folder of the store file is
// named by its real path (the profile directory itself may be a link).
std::string InRealFolder(const std::string& path) {
  std::error_code ec;
  fs::path file(path);
  // Only the folder is resolved. The last name stays as given, so a link at the store file itself
  // is still there for RefusedLink() to find. When the folder cannot be resolved, the path is used
  // unchanged.
  fs::path folder = fs::canonical(file.has_parent_path() ? file.parent_path() : fs::path("."), ec);
  return ec ? path : (folder / file.filename()).string();
}

}  // namespace

Store::Store(const std::string& path, LogSink* log) : path_(path), log_(log) {
  if (path_.empty()) {
    RunInMemory("");
    return;
  }
  path_ = InRealFolder(path_);
  OpenFile();
}

Store::~Store() { Close(); }

void Store::OpenFile() {
  // This comes before any open, so a linked file is neither read nor changed, nor moved aside.
  if (std::string link = RefusedLink(); !link.empty())
    return RunInMemory(link + " is a symbolic link, which the store does not follow; progress made now will not be kept");
  // Taken before the open, because SQLITE_OPEN_CREATE may make the file; afterwards it would no
  // longer tell whether there was a store to copy from.
  const mode_t type = TypeAt(path_);
  // A folder or a device where the file should be can never become the store.
  if (type != 0 && type != S_IFREG) return MoveAsideAndStartAfresh();
  int rc = OpenConnection(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (rc == SQLITE_OK) rc = Setup();
  switch (Classify(rc)) {
    case OpenFailure::None: return;
    // Only what SQLite itself reports as not a database, or damaged, is set aside.
    case OpenFailure::Damaged: return MoveAsideAndStartAfresh();
    case OpenFailure::Locked:
    case OpenFailure::Unwritable: return RunOnACopy(rc, type != 0);
  }
}

int Store::OpenConnection(const std::string& file, int flags) {
  // Drops the previous connection with its statements first, so db_ refers to one database at a
  // time. The caller must run Setup() before values can be read or written.
  Close();
  int rc = sqlite3_open_v2(file.c_str(), &db_, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
  // SQLite usually hands back a handle even when the open fails. It stays in db_ and is released
  // by the next Close().
  if (db_) sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  return rc;
}

int Store::Setup() {
  // WAL with full sync: a committed write survives the process being killed right after.
  const char* setup =
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, ival INTEGER, sval TEXT);";
  // These statements are the first real access to the file, since opening alone reads little or
  // nothing. A file that is not a database, or a lock held elsewhere, therefore often shows up
  // here and not in OpenConnection().
  int rc = sqlite3_exec(db_, setup, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return rc;
  sqlite3_stmt* check = nullptr;
  rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
  if (rc == SQLITE_OK) {
    // A sound database answers with the single row "ok"; other text describes a problem and is
    // turned into SQLITE_CORRUPT, so that OpenFile() sees it as Damaged. If the step itself fails,
    // its own code is kept.
    rc = sqlite3_step(check);
    if (rc == SQLITE_ROW)
      rc = std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
  }
  sqlite3_finalize(check);
  if (rc != SQLITE_OK) return rc;
  // SQLite opens a file it may not write read-only without saying so.
  if (sqlite3_db_readonly(db_, "main") == 1) return SQLITE_READONLY;
  // Comes last because the statements can only be compiled once the prefs table exists.
  return Prepare() ? SQLITE_OK : sqlite3_errcode(db_);
}

// Compiles the statements once for the life of the connection. A statement that fails to compile
// stays null, which makes the result false. A row holds its value in ival or in sval, with the
// other column NULL.
bool Store::Prepare() {
  sqlite3_prepare_v2(db_, "SELECT ival, sval FROM prefs WHERE key = ?1", -1, &get_, nullptr);
  sqlite3_prepare_v2(db_, "INSERT INTO prefs (key, ival, sval) VALUES (?1, ?2, ?3) "
                          "ON CONFLICT(key) DO UPDATE SET ival = excluded.ival, sval = excluded.sval",
                     -1, &put_, nullptr);
  sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &del_, nullptr);
  return get_ && put_ && del_;
}

void Store::Close() {
  // Statements go before the connection: sqlite3_close() refuses with SQLITE_BUSY while any are
  // left, and the file would stay open. Finalizing null does nothing, and the pointers are
  // cleared, so Close() may be called repeatedly.
  for (sqlite3_stmt** s : {&get_, &put_, &del_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

std::string Store::FileName() const { return fs::path(path_).filename().string(); }

std::string Store::RefusedLink() const {
  // lstat is used through TypeAt(), so a link counts even when its target does not exist.
  if (TypeAt(path_) == S_IFLNK) return FileName();
  for (const char* sidecar : kSidecars)
    if (TypeAt(path_ + sidecar) == S_IFLNK) return FileName() + sidecar;
  return "";
}

void Store::MoveAsideAndStartAfresh() {
  // The connection must be gone before the rename, or SQLite would go on using the moved file
  // through its open handle.
  Close();
  auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch()).count();
  // Seconds since the epoch make the name, so store.db becomes store.db.corrupt-1700000000 and its
  // log store.db.corrupt-1700000000-wal. The suffix stays at the end, where SQLite looks for it
  // beside the renamed file.
  const std::string aside = path_ + ".corrupt-" + std::to_string(stamp);
  std::error_code ec;
  fs::rename(path_, aside, ec);
  if (ec)
    return RunInMemory(FileName() + " is damaged and could not be moved aside (" + ec.message() +
                       "); progress made now will not be kept");
  // The write-ahead files belong to the damaged file and go with it.
  for (const char* sidecar : kSidecars)
    if (TypeAt(path_ + sidecar) == S_IFREG) fs::rename(path_ + sidecar, aside + sidecar, ec);
  const std::string asideName = fs::path(aside).filename().string();
  // A second failure goes to memory and not back through OpenFile(), so a folder that yields no
  // usable file cannot cause a loop.
  int rc = OpenConnection(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (rc == SQLITE_OK) rc = Setup();
  if (rc != SQLITE_OK)
    return RunInMemory("the store file was unreadable and was moved aside to " + asideName +
                       ", but a fresh store cannot be made (" + sqlite3_errstr(rc) +
                       "); progress made now will not be kept");
  LogLine(true, "the store file was unreadable; moved aside to " + asideName + " and started a fresh store");
}

void Store::RunOnACopy(int failure, bool existed) {
  const bool locked = Classify(failure) == OpenFailure::Locked;
  const std::string reason = sqlite3_errstr(failure);
  const std::string name = FileName();
  // With no file before the open there is nothing to copy, and the && skips the attempt. `read`
  // then picks the message: whether stored progress is shown or the game starts empty.
  const bool read = existed && StartInMemory(true);
  if (!read) StartInMemory(false);
  if (locked)
    notKept_ = read ? name + " is locked by another program; showing the progress stored there, but changes made now "
                             "will not be kept"
                    : name + " is locked by another program and cannot be read now; it is left as it is, and "
                             "changes made now will not be kept";
  else if (!existed)
    notKept_ = "cannot create " + name + " (" + reason + "); progress made now will not be kept";
  else
    notKept_ = read ? name + " cannot be written (" + reason +
                          "); showing the progress stored there, but changes made now will not be kept"
                    : name + " can be neither written nor read (" + reason +
                          "); it is left as it is, and progress made now will not be kept";
  LogLine(false, notKept_);
}

void Store::RunInMemory(const std::string& why) {
  StartInMemory(false);
  // An empty reason means memory was chosen, as with an empty path: notKept() stays empty and
  // nothing is logged.
  notKept_ = why;
  if (!why.empty()) LogLine(false, why);
}

bool Store::StartInMemory(bool copyFile) {
  // A plain read-only open sees what the write-ahead log holds; an immutable one needs no lock and
  // no writable folder, and sees what the file itself holds.
  const char* reads[] = {"mode=ro", "immutable=1"};
  for (const char* query : reads) {
    if (!copyFile) break;
    // Each attempt begins with a new empty database, so pages from a failed copy do not mix with
    // the next one.
    OpenConnection(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3* source = nullptr;
    int rc = sqlite3_open_v2(FileUri(path_, query).c_str(), &source,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_backup* copy = sqlite3_backup_init(db_, "main", source, "main");
      // A page count of -1 copies the whole database in one step, which answers SQLITE_DONE when
      // complete. Anything else, such as SQLITE_BUSY, moves on to the next way of reading.
      rc = copy ? sqlite3_backup_step(copy, -1) : SQLITE_ERROR;
      sqlite3_backup_finish(copy);
    }
    // The source is closed whether or not it opened, since a failed open can leave a handle too.
    sqlite3_close(source);
    // Setup() checks the copy as it would a file and prepares the statements on it; a copy that
    // fails the check is not used.
    if (rc == SQLITE_DONE && Setup() == SQLITE_OK) return true;
  }
  // Reached when no copy was asked for or none succeeded. Reopening throws away whatever the last
  // attempt left in memory.
  OpenConnection(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  Setup();
  return false;
}

void Store::LogLine(bool error, const std::string& what) const {
  if (log_) log_->Write(error ? LogLevel::Error : LogLevel::Warning, "store: " + what);
}

// Answers nothing for an absent key and also when there is no prepared statement. The shared
// statement is stepped here, so this const method still changes the connection's state.
std::optional<Store::Value> Store::Get(const std::string& key) const {
  if (!get_) return std::nullopt;
  sqlite3_reset(get_);
  sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  std::optional<Value> out;
  if (sqlite3_step(get_) == SQLITE_ROW) {
    // sval decides the type: a row (7, NULL) reads as the integer 7 and (NULL, "7") as the string
    // "7". The string is built with its byte count, so zero bytes inside it survive.
    if (sqlite3_column_type(get_, 1) == SQLITE_TEXT)
      out = std::string(reinterpret_cast<const char*>(sqlite3_column_text(get_, 1)),
                        static_cast<size_t>(sqlite3_column_bytes(get_, 1)));
    else
      out = static_cast<long long>(sqlite3_column_int64(get_, 0));
  }
  // Resetting ends the read; a statement left on its row would keep a read transaction open.
  sqlite3_reset(get_);
  return out;
}

int Store::GetInt(const std::string& key, int fallback) const {
  auto v = Get(key);
  if (!v) return fallback;
  // Values are stored as 64 bits, so 3000000000 comes back as 2147483647. A string under the key
  // gives the fallback; it is not parsed as a number.
  if (auto* i = std::get_if<long long>(&*v)) return static_cast<int>(std::clamp<long long>(*i, INT_MIN, INT_MAX));
  return fallback;
}

std::string Store::GetString(const std::string& key, const std::string& fallback) const {
  auto v = Get(key);
  if (!v) return fallback;
  if (auto* s = std::get_if<std::string>(&*v)) return *s;
  return fallback;
}

bool Store::Put(const std::string& key, const Value& v) {
  if (!put_) return false;
  // Bindings outlast a reset, so both value columns are bound on every call. The NULL in the
  // unused one also clears the old value when a key changes type: an integer put over a string
  // must empty sval, or Get() would still return the string.
  sqlite3_reset(put_);
  sqlite3_bind_text(put_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (auto* i = std::get_if<long long>(&v)) {
    sqlite3_bind_int64(put_, 2, *i);
    sqlite3_bind_null(put_, 3);
  } else {
    const std::string& s = std::get<std::string>(v);
    sqlite3_bind_null(put_, 2);
    sqlite3_bind_text(put_, 3, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  // No transaction is open around the step, so it commits by itself and SQLITE_DONE means the
  // write went through.
  const bool ok = sqlite3_step(put_) == SQLITE_DONE;
  if (!ok) LogLine(true, "write of " + key + " failed: " + sqlite3_errmsg(db_));
  sqlite3_reset(put_);
  return ok;
}

bool Store::DeleteKey(const std::string& key) {
  if (!del_) return false;
  sqlite3_reset(del_);
  sqlite3_bind_text(del_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  // Deleting a key that is not there also ends in SQLITE_DONE and counts as success.
  const bool ok = sqlite3_step(del_) == SQLITE_DONE;
  if (!ok) LogLine(true, "deleting " + key + " failed: " + sqlite3_errmsg(db_));
  sqlite3_reset(del_);
  return ok;
}

bool Store::DeleteAll() { return db_ && Exec("DELETE FROM prefs", "emptying the store"); }

bool Store::Exec(const char* sql, const std::string& what) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  LogLine(true, what + " failed: " + sqlite3_errmsg(db_));
  return false;
}

std::vector<std::string> Store::Keys() const {
  std::vector<std::string> keys;
  sqlite3_stmt* s = nullptr;
  // Uses a statement of its own, apart from the shared ones. The names come in SQLite's default
  // byte order, so "B" sorts before "a"; if the statement cannot be prepared the list is empty.
  if (db_ && sqlite3_prepare_v2(db_, "SELECT key FROM prefs ORDER BY key", -1, &s, nullptr) == SQLITE_OK)
    while (sqlite3_step(s) == SQLITE_ROW) keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_finalize(s);
  return keys;
}

// ---------------------------------------------------------------- another program's lock

std::unique_ptr<StoreLock> StoreLock::Take(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  // The path goes through the same folder resolution as the store's, which NOFOLLOW needs. No busy
  // timeout is set, so a lock held elsewhere is reported without the store's wait.
  int rc = sqlite3_open_v2(InRealFolder(path).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
  // In exclusive locking mode the lock of a transaction stays until the connection closes.
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    // The message belongs to the connection and must be copied before the close.
    error = std::string("cannot lock ") + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    return nullptr;
  }
  // The constructor is private, which std::make_unique cannot reach. From here the StoreLock owns
  // the connection.
  return std::unique_ptr<StoreLock>(new StoreLock(db));
}

StoreLock::~StoreLock() { sqlite3_close(db_); }

// ---------------------------------------------------------------- the profile's store

namespace {
// The store of an environment, opened when first asked for and closed when the application ends.
struct ProfileStore final : EnvironmentService {
  explicit ProfileStore(Environment& e) : env(e) {}
  Store& Get() {
    if (!store) store = std::make_unique<Store>(Path(), &env.log);
    return *store;
  }
  std::string Path() const {
    if (env.profileDir().empty()) return "";
    std::error_code ec;
    // SQLite creates a missing file but not its folders. If this fails the path is still returned,
    // and the Store then reports what it runs on.
    std::filesystem::create_directories(env.profileDir(), ec);
    if (ec) env.log.Write(LogLevel::Error, "profile: cannot create " + env.profileDir() + ": " + ec.message());
    return env.ProfilePath(Store::kFileName);
  }
  Environment& env;
  std::unique_ptr<Store> store;
};
}  // namespace

Store& Store::Of(Environment& env) { return env.Service<ProfileStore>().Get(); }

void Store::CloseOf(Environment& env) {
  // Without a profile directory the values exist only in this object, and a reset would lose them.
  // Otherwise the Store is destroyed, so a reference from an earlier Of() must not be used again.
  if (!env.profileDir().empty()) env.Service<ProfileStore>().store.reset();
}

namespace PlayerPrefs {
// Looked up on each call and not cached, so it stays right after CloseOf(). A Runtime must be
// current, because the pointer is used unchecked.
static Store& S() { return Store::Of(Runtime::Current()->env()); }
int GetInt(const std::string& key, int fallback) { return S().GetInt(key, fallback); }
void SetInt(const std::string& key, int value) { S().SetInt(key, value); }
std::string GetString(const std::string& key, const std::string& fallback) { return S().GetString(key, fallback); }
void SetString(const std::string& key, const std::string& value) { S().SetString(key, value); }
bool HasKey(const std::string& key) { return S().HasKey(key); }
void DeleteKey(const std::string& key) { S().DeleteKey(key); }
}  // namespace PlayerPrefs

}  // namespace qm
