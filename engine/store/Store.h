// The persistent key-value store on SQLite: integers and strings under text keys. Every write is on
// disk when the call returns. A file that is not a readable database is moved aside and a fresh
// store begins.
#pragma once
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

  // The store of the environment's profile ("store.db" there; in memory without a profile
  // directory), opened on first use and kept as long as the environment.
  static Store& Of(Environment& env);

  // Opens (or creates) `path`; problems are logged to `log`. An empty path keeps the store in memory.
  Store(const std::string& path, LogSink* log);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  std::optional<Value> Get(const std::string& key) const;
  int GetInt(const std::string& key, int fallback = 0) const;
  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  bool HasKey(const std::string& key) const { return Get(key).has_value(); }
  void SetInt(const std::string& key, long long value) { Put(key, value); }
  void SetString(const std::string& key, const std::string& value) { Put(key, value); }
  void DeleteKey(const std::string& key);
  void DeleteAll();
  std::vector<std::string> Keys() const;
  const std::string& path() const { return path_; }

 private:
  bool Open();
  void Prepare();
  void Finalize();
  bool Healthy();
  void MoveAside();
  void Put(const std::string& key, const Value& v);
  void LogError(const std::string& what) const;

  std::string path_;
  LogSink* log_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* put_ = nullptr;
  sqlite3_stmt* del_ = nullptr;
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
