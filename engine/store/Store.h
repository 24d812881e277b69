// The persistent key-value store on SQLite: integers and strings under text keys. Every write is on
// disk when the call returns. A file that SQLite finds is not a database, or a damaged one, is moved
// aside and a fresh store begins; a store that is locked by another program or cannot be written is
// left as it is, and the game runs on a copy of it in memory whose changes are not kept.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qm {

class Environment;
class LogSink;

class Store {
 public:
  using Value = std::variant<long long, std::string>;

  static constexpr const char* kFileName = "store.db";

  // The store of the environment's profile (kFileName there; in memory without a profile
  // directory), opened on first use.
  static Store& Of(Environment& env);
  // Closes the environment's store file, as the end or a new start of the application does; the
  // next Of() opens it again. A store that lives in memory stays.
  static void CloseOf(Environment& env);

  // Opens (or creates) `path`; problems are logged to `log`, one line each. An empty path keeps the
  // store in memory.
  Store(const std::string& path, LogSink* log);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  std::optional<Value> Get(const std::string& key) const;
  // An integer outside the range of int reads as the nearest end of the range.
  int GetInt(const std::string& key, int fallback = 0) const;
  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  bool HasKey(const std::string& key) const { return Get(key).has_value(); }
  // The writes answer false (and log a line) when the value could not be written.
  bool SetInt(const std::string& key, long long value) { return Put(key, value); }
  bool SetString(const std::string& key, const std::string& value) { return Put(key, value); }
  bool DeleteKey(const std::string& key);
  bool DeleteAll();
  std::vector<std::string> Keys() const;
  const std::string& path() const { return path_; }
  // Why changes made now are not kept in the store file (it is locked by another program, cannot
  // be written, or was refused); empty when they are kept, or when the store lives in memory by
  // choice.
  const std::string& notKept() const { return notKept_; }

 private:
  void OpenFile();
  int OpenConnection(const std::string& file, int flags);
  int Setup();
  bool Prepare();
  void Close();
  // The name of the store file or one of its write-ahead files when it is a link, else "".
  std::string RefusedLink() const;
  void MoveAsideAndStartAfresh();
  // The file is locked or cannot be written: the store runs on a copy of it in memory.
  void RunOnACopy(int failure, bool existed);
  void RunInMemory(const std::string& why);
  // Opens an in-memory database, filled from the file when `copyFile`; false when it stays empty.
  bool StartInMemory(bool copyFile);
  bool Put(const std::string& key, const Value& v);
  bool Exec(const char* sql, const std::string& what);
  void LogLine(bool error, const std::string& what) const;
  std::string FileName() const;

  std::string path_;
  LogSink* log_;
  std::string notKept_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* put_ = nullptr;
  sqlite3_stmt* del_ = nullptr;
};

// Another program holding the store file: an exclusive lock through a connection of its own, kept
// until this is destroyed (the scenario runner's `store lock`, tests).
class StoreLock {
 public:
  // Null with `error` set when the lock cannot be taken.
  static std::unique_ptr<StoreLock> Take(const std::string& path, std::string& error);
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  explicit StoreLock(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

// The engine-facing face of the store, bound to the running application's profile.
namespace PlayerPrefs {
int GetInt(const std::string& key, int fallback = 0);
void SetInt(const std::string& key, int value);
std::string GetString(const std::string& key, const std::string& fallback = "");
void SetString(const std::string& key, const std::string& value);
bool HasKey(const std::string& key);
void DeleteKey(const std::string& key);
}  // namespace PlayerPrefs

}  // namespace qm
