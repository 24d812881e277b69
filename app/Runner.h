// The scenario runner: plays a text file of commands against the application, headless and
// deterministic, counting expectations that hold and fail.
#pragma once
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/App.h"

namespace qm {

class StoreLock;

class Runner {
 public:
  Runner(App& app, std::ostream& out);
  ~Runner();

  // Runs every command of a scenario text; `source` names it in messages.
  void RunText(const std::string& text, const std::string& source);
  // Runs one command line (comments and blank lines are ignored).
  void RunLine(const std::string& line);

  int passed() const { return passed_; }
  int failed() const { return failed_; }
  // Prints the closing line "N passed, N failed".
  void PrintSummary();

  // Called after every command (the tour uses it to narrate what changed).
  std::function<void(const std::vector<std::string>& words)> afterCommand;

  // Splits a line as a shell splits words; double (and single) quotes keep spaces.
  static std::vector<std::string> SplitWords(const std::string& line);

 private:
  struct Failure {
    std::string message;
  };
  using Args = std::vector<std::string>;

  void Execute(const Args& w);
  void Pass() { ++passed_; }
  void Fail(const std::string& message);
  void Expect(bool holds, const std::string& message);

  Runtime& Rt();  // the running application, or a Failure
  GameObject* FindPath(const std::string& path);
  GameObject* TryFindPath(const std::string& path);
  Component* FindTarget(const std::string& target);
  Component* FindComponentOn(const std::string& path, std::string type);
  // Hands the field at `field` of the target to `use`: a component, or a type's static field.
  bool WithTargetField(const std::string& target, const std::string& field, FieldUse use, std::string& error);
  void SplitTargetField(const std::string& words, std::string& target, std::string& field);

  // commands
  void CmdWait(const Args& w);
  void CmdFrames(const Args& w);
  void CmdSteps(const Args& w);
  void CmdSettle(const Args& w);
  void CmdPress(const Args& w);
  void CmdCall(const Args& w);
  void CmdKey(const Args& w);
  void CmdJoystick(const Args& w);
  void CmdHoldControl(const Args& w);
  void CmdTeleport(const Args& w);
  void CmdSet(const Args& w);
  void CmdStore(const Args& w);
  void StoreLockCommand(bool lock);
  void CmdFile(const Args& w);
  void CmdExpect(const Args& w);
  void CmdExpectField(const Args& w);
  void CmdExpectStore(const Args& w);
  void CmdExpectLines(const Args& w);
  void CmdDump(const Args& w);
  void RunFrames(long long n);

  App& app_;
  std::ostream& out_;
  std::string source_;
  int lineNo_ = 0;
  std::string currentLine_;
  int passed_ = 0;
  int failed_ = 0;
  uint64_t logMark_ = 0;  // numbers of the first log line and journal entry of the window
  uint64_t journalMark_ = 0;
  std::unique_ptr<StoreLock> storeLock_;  // `store lock`: another program holding the store
};

}  // namespace qm
