#include "engine/store/Store.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace qm {

Store::Store(const std::string& path, LogSink* log) : path_(path), log_(log) {
  if (Open() && Healthy()) return;
  // Not a database, or a damaged one: keep the file for inspection and begin afresh.
  Finalize();
  if (db_) sqlite3_close(db_), db_ = nullptr;
  MoveAside();
  if (!Open() || !Healthy()) {
    LogError("cannot open a fresh store; keeping values in memory");
    Finalize();
    if (db_) sqlite3_close(db_), db_ = nullptr;
    path_.clear();
    Open();
    Healthy();
  }
}

Store::~Store() {
  Finalize();
  if (db_) sqlite3_close(db_);
}

bool Store::Open() {
  const char* file = path_.empty() ? ":memory:" : path_.c_str();
  if (sqlite3_open_v2(file, &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) return false;
  sqlite3_busy_timeout(db_, 2000);
  return true;
}

bool Store::Healthy() {
  // WAL with full sync: a committed write survives the process being killed right after.
  const char* setup =
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, ival INTEGER, sval TEXT);";
  if (sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  sqlite3_stmt* check = nullptr;
  bool ok = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW &&
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
  sqlite3_finalize(check);
  if (!ok) return false;
  Prepare();
  return get_ && put_ && del_;
}

void Store::Prepare() {
  sqlite3_prepare_v2(db_, "SELECT ival, sval FROM prefs WHERE key = ?1", -1, &get_, nullptr);
  sqlite3_prepare_v2(db_, "INSERT INTO prefs (key, ival, sval) VALUES (?1, ?2, ?3) "
                          "ON CONFLICT(key) DO UPDATE SET ival = excluded.ival, sval = excluded.sval",
                     -1, &put_, nullptr);
  sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &del_, nullptr);
}

void Store::Finalize() {
  for (sqlite3_stmt** s : {&get_, &put_, &del_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
}

void Store::MoveAside() {
  if (path_.empty()) return;
  namespace fs = std::filesystem;
  auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch()).count();
  std::string aside = path_ + ".corrupt-" + std::to_string(stamp);
  std::error_code ec;
  fs::rename(path_, aside, ec);
  for (const char* suffix : {"-wal", "-shm"}) fs::remove(path_ + suffix, ec);
  LogError("the store file was unreadable; moved aside to " + fs::path(aside).filename().string() +
           " and started a fresh store");
}

void Store::LogError(const std::string& what) const {
  if (log_) log_->Write(LogLevel::Error, "store: " + what);
}

std::optional<Store::Value> Store::Get(const std::string& key) const {
  if (!get_) return std::nullopt;
  sqlite3_reset(get_);
  sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  std::optional<Value> out;
  if (sqlite3_step(get_) == SQLITE_ROW) {
    if (sqlite3_column_type(get_, 1) == SQLITE_TEXT)
      out = std::string(reinterpret_cast<const char*>(sqlite3_column_text(get_, 1)),
                        static_cast<size_t>(sqlite3_column_bytes(get_, 1)));
    else
      out = static_cast<long long>(sqlite3_column_int64(get_, 0));
  }
  sqlite3_reset(get_);
  return out;
}

int Store::GetInt(const std::string& key, int fallback) const {
  auto v = Get(key);
  if (!v) return fallback;
  if (auto* i = std::get_if<long long>(&*v)) return static_cast<int>(*i);
  return fallback;
}

std::string Store::GetString(const std::string& key, const std::string& fallback) const {
  auto v = Get(key);
  if (!v) return fallback;
  if (auto* s = std::get_if<std::string>(&*v)) return *s;
  return fallback;
}

void Store::Put(const std::string& key, const Value& v) {
  if (!put_) return;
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
  if (sqlite3_step(put_) != SQLITE_DONE) LogError(std::string("write of ") + key + " failed: " + sqlite3_errmsg(db_));
  sqlite3_reset(put_);
}

void Store::DeleteKey(const std::string& key) {
  if (!del_) return;
  sqlite3_reset(del_);
  sqlite3_bind_text(del_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_step(del_);
  sqlite3_reset(del_);
}

void Store::DeleteAll() {
  if (db_) sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr);
}

std::vector<std::string> Store::Keys() const {
  std::vector<std::string> keys;
  sqlite3_stmt* s = nullptr;
  if (db_ && sqlite3_prepare_v2(db_, "SELECT key FROM prefs ORDER BY key", -1, &s, nullptr) == SQLITE_OK)
    while (sqlite3_step(s) == SQLITE_ROW) keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_finalize(s);
  return keys;
}

namespace {
struct ProfileStore final : EnvironmentService {
  explicit ProfileStore(Environment& env)
      : store(env.profileDir().empty() ? "" : env.ProfilePath("store.db"), &env.log) {}
  Store store;
};
}  // namespace

Store& Store::Of(Environment& env) { return env.Service<ProfileStore>().store; }

namespace PlayerPrefs {
static Store& S() { return Store::Of(Runtime::Current()->env()); }
int GetInt(const std::string& key, int fallback) { return S().GetInt(key, fallback); }
void SetInt(const std::string& key, int value) { S().SetInt(key, value); }
std::string GetString(const std::string& key, const std::string& fallback) { return S().GetString(key, fallback); }
void SetString(const std::string& key, const std::string& value) { S().SetString(key, value); }
bool HasKey(const std::string& key) { return S().HasKey(key); }
void DeleteKey(const std::string& key) { S().DeleteKey(key); }
}  // namespace PlayerPrefs

}  // namespace qm
