// The built-in tour: plays the game through the scenario runner's commands and prints a timeline of
// what the player sees and hears.
#include "app/Tour.h"

#include <filesystem>
#include <iomanip>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "app/Runner.h"
#include "app/TourPlay.h"
#include "engine/ui/UI.h"
#include "promo/Kivo_Handler.h"

namespace qm {

namespace {

// Prints a readable timeline: journal effects as they happen, and after every command the panels
// that came or went and the labels whose text changed.
class Narrator {
 public:
  // The listener captures this, so the narrator has to stay at one address for as long as it is
  // hooked to the journal.
  Narrator(App& app, std::ostream& out) : app_(app), out_(out) {
    app_.env().journal.listener = [this](const std::string& line) { Effect(line); };
  }
  // Unhooks before the object goes away. In RunTour the narrator is destroyed before the App, so a
  // journal line written while the App shuts down would otherwise call into a dead object.
  ~Narrator() { app_.env().journal.listener = nullptr; }

  // Flushes the hit tally first, so knocks are told under the step that caused them and not under
  // the new caption.
  void Say(const std::string& text) {
    TellHits();
    out_ << "\n" << text << "\n";
  }

  // The traffic's hit sounds, told as one line per narrated step: every knock of a car off its
  // rails against a kerb would drown the timeline.
  void TellHits() {
    if (smallHits_ + bigHits_ == 0) return;
    std::ostringstream s;
    const int hits = smallHits_ + bigHits_;
    // Hard hits are part of the total: 2 small and 1 big give "traffic cars hit something 3 times
    // (1 hard)".
    s << "traffic cars hit something " << (hits == 1 ? std::string("once") : std::to_string(hits) + " times");
    if (bigHits_ > 0) s << " (" << bigHits_ << " hard)";
    Line("sound", s.str());
    smallHits_ = bigHits_ = 0;
  }

  // Compares a fresh snapshot of the active objects with the last one and prints the differences.
  // Both snapshots are keyed by object name, so objects sharing a name count as one. Without a
  // runtime it returns early and keeps the old snapshot.
  void Observe() {
    Runtime* rt = app_.runtime();
    if (!rt) return;
    std::set<std::string> panels;
    std::map<std::string, std::string> texts;
    for (auto& go : rt->objects()) {
      if (go->IsDestroyRequested() || !go->activeInHierarchy()) continue;
      GameObject* parent = go->parentObject();
      // A panel here is a direct child of a Canvas that is not a Canvas itself; anything nested
      // deeper is not reported as coming or going.
      if (parent && parent->GetComponent<Canvas>() && !go->GetComponent<Canvas>()) panels.insert(go->name);
      if (auto* t = go->GetComponent<Text>()) texts[go->name] = t->text;
      if (go->GetComponent<Kivo_Handler>())
        if (auto* image = go->GetComponent<RawImage>(); image && image->texture)
          texts[go->name] = "[" + image->texture->name + "]";
    }
    for (auto& p : panels)
      if (!panels_.count(p)) Line("panel", "shown  " + p);
    for (auto& p : panels_)
      if (!panels.count(p)) Line("panel", "hidden " + p);
    for (auto& [name, text] : texts) {
      auto it = texts_.find(name);
      if (it != texts_.end() && it->second == text) continue;
      // Banners share the map with labels and are told apart by their brackets: a texture named
      // "cat" is stored as "[cat]", and substr(1, 3) gives the name back.
      if (!text.empty() && text.front() == '[') Line("banner", name + " shows " + text.substr(1, text.size() - 2));
      else Line("text", name + ": \"" + text + "\"");
    }
    // A label that disappears prints nothing but drops out of the snapshot, so it is printed again
    // when it returns, even with the same text.
    panels_ = std::move(panels);
    texts_ = std::move(texts);
  }

  // Forgets the old scene, so the next Observe reports the new scene's panels and labels as new
  // and prints no "hidden" lines for those that went with the old one.
  void Reset() {
    panels_.clear();
    texts_.clear();
  }

 private:
  void Effect(const std::string& line) {
    std::istringstream in(line);
    std::string kind, a, b, c;
    in >> kind >> a >> b;
    // Remembers the place after the third word because reading c consumes one more. For
    // "ad-request x 0 top wide", c takes "top"; seeking back lets Rest return "top wide". The seek
    // also clears the end-of-input flag when c was the last word.
    std::streampos afterSlot = in.tellg();
    in >> c;
    if (kind == "ad-request") in.seekg(afterSlot);
    if (kind == "scene-load") {
      Reset();
      Line("scene", a == "0" ? "the splash scene opens" : a == "1" ? "the game scene opens" : "scene " + a);
    } else if (kind == "audio-oneshot" && a == "HitAudioSource") {
      // Only counted here; TellHits prints the tally later. Every clip other than BigHitClip
      // counts as small.
      ++(b == "BigHitClip" ? bigHits_ : smallHits_);
    } else if (kind == "audio-oneshot") {
      Line("sound", b);
    } else if (kind == "audio-play") {
      Line(a == "MusicSource" ? "music" : "sound", "plays " + b);
    } else if (kind == "audio-stop") {
      Line(a == "MusicSource" ? "music" : "sound", "stops");
    } else if (kind == "volume") {
      Line("volume", "master " + a);
    } else if (kind == "open-url") {
      Line("link", "opens " + a);
    } else if (kind == "quit") {
      Line("app", "quits");
    } else if (kind == "http-get") {
      Line("web", "fetches " + a);
    } else if (kind == "file-delete") {
      Line("file", "deletes " + a);
    } else if (kind == "ad-init") {
      Line("advert", "the ad network starts");
    } else if (kind == "ad-request") {
      Line("advert", "requests " + a + " (slot " + b + ", " + Rest(in) + ")");
    } else if (kind == "ad-show") {
      Line("advert", "shows " + a + " (slot " + b + ")");
    } else if (kind == "ad-hide" || kind == "ad-destroy") {
      Line("advert", (kind == "ad-hide" ? "hides " : "destroys ") + a + " (slot " + b + ")");
    } else if (kind == "vibrate") {
      Line("phone", "vibrates");
    } else if (kind == "appopen-load" || kind == "appopen-show") {
      Line("advert", kind == "appopen-load" ? "loads the app-open advert" : "shows the app-open advert");
    } else {
      Line("effect", line);
    }
  }

  static std::string Rest(std::istringstream& in) {
    std::string word, rest;
    while (in >> word) rest += (rest.empty() ? "" : " ") + word;
    return rest;
  }

  // With no runtime, as after a quit, the line carries the last time seen.
  void Line(const std::string& what, const std::string& text) {
    if (app_.runtime()) lastTime_ = app_.runtime()->realTime();
    double t = lastTime_;
    // Left alignment sticks to the stream, so std::right has to restore it or the next time column
    // would lose its padding on the left.
    out_ << "  " << std::fixed << std::setprecision(2) << std::setw(7) << t << "s  " << std::left << std::setw(7)
         << what << std::right << text << "\n";
  }

  App& app_;
  std::ostream& out_;
  std::set<std::string> panels_;
  std::map<std::string, std::string> texts_;
  double lastTime_ = 0;
  int smallHits_ = 0, bigHits_ = 0;
};

// True if at least one live, active object has this name. The tour uses it to branch on panels
// that are not up on every run.
bool Shown(App& app, const std::string& name) {
  Runtime* rt = app.runtime();
  if (!rt) return false;
  for (auto& go : rt->objects())
    if (go->name == name && go->activeInHierarchy() && !go->IsDestroyRequested()) return true;
  return false;
}

}  // namespace

// Runs the whole script without checking each command's result; failures are tallied by the runner
// and turn the return value from 0 to 1 at the end.
int RunTour(const AppOptions& options, std::ostream& out) {
  App app(options);
  Runner runner(app, out);
  Narrator narrator(app, out);
  // Observing once per command means a panel that opens and closes within a single command leaves
  // no trace in the timeline.
  runner.afterCommand = [&](const std::vector<std::string>&) { narrator.Observe(); };
  auto run = [&](const std::string& line) { runner.RunLine(line); };

  out << "Quellmarsh tour (profile " << app.env().profileDir() << ")\n";

  auto openGame = [&] {
    run("launch");
    if (Shown(app, "starPanel")) {
      narrator.Say("On this launch the splash asks for a rating; the player taps five stars.");
      run("press starPanel/Btn_Stars_5");
      run("wait 1.1");
    }
    run("wait 2.1");
  };

  // The tour shows a start on an empty banner cache, then a warm one.
  std::error_code ec;
  // Has to come before the first launch. Only the banner cache is removed, the rest of the profile
  // stays, and an error lands in ec instead of throwing.
  std::filesystem::remove_all(app.env().ProfilePath("banner-cache"), ec);
  narrator.Say("The player opens the app: the splash counts the launch.");
  openGame();

  narrator.Say("The game scene shows its main menu with the player's cash; the ad network preloads adverts.");
  run("frames 1");
  run("settle");
  narrator.Say("Cross-promotion on an empty cache: both feeds are read, each chosen image is copied into the "
               "banner cache, and each screen's view shows its banner.");
  if (Shown(app, "AdPanel")) {
    narrator.Say("The consent panel asks about personalised adverts; the player chooses them and continues.");
    run("press Btn_Manage");
    run("press Btn_PersonalisedadsSet");
    run("press Btn_Continue");
  }

  narrator.Say("Settings: sound off and on again, then back to the menu.");
  run("press Btn_MainSetting_true");
  run("press Btn_SetSound");
  run("press Btn_SetSound");
  run("press Btn_MainSetting_false");

  narrator.Say("The garage: the player browses the vehicles both ways round the ring.");
  // Two steps forward and three back end one vehicle before the starting one.
  run("press Btn_MainMenuToGarage");
  run("press Btn_Next");
  run("press Btn_Next");
  run("press Btn_Previous");
  run("press Btn_Previous");
  run("press Btn_Previous");
  narrator.Say("The back key leaves the garage.");
  run("key Escape");

  narrator.Say("Pressing the main-menu banner opens its game's store page.");
  run("press MainBanner1");

  narrator.Say("An interstitial advert appears behind its loading cover, then the slot reloads.");
  run("call AdmobManager.ShowInterstitial");
  run("wait 2.1");
  run("adnet finish");
  run("wait 3");
  run("settle");

  narrator.Say("Into the city.");
  // Passing Say as the callback gives the driving part's captions the same hit flushing as those
  // here.
  PlayTour(app, runner, [&](const std::string& text) { narrator.Say(text); });
  narrator.Say("Home: the game scene reloads to the main menu.");
  run("press GamePlayPanel/Btn_BackToHome");
  run("wait 0.5");
  run("settle");

  narrator.Say("The back key on the main menu asks whether to quit; again closes the question.");
  run("key Escape");
  run("key Escape");

  narrator.Say("More games opens the maker's page in the store.");
  run("press Btn_MoreGames");

  narrator.Say("The player leaves through the quit panel, which shows the backscreen banners.");
  run("press Btn_Quit_Open");
  run("frames 2");
  run("press QuitPanel/Btn_Quit_Yes");

  narrator.Say("The player starts the app again: every banner image now comes from the cache on disk.");
  // Reuses the same App and profile, and the cache is not cleared this time, which is what sets
  // this launch apart from the first.
  openGame();
  run("frames 1");
  run("settle");
  run("press Btn_Quit_Open");
  run("frames 2");
  run("press QuitPanel/Btn_Quit_Yes");

  // Hits are otherwise told only by the next Say, and none follows, so those since the last
  // caption would be lost.
  narrator.TellHits();
  out << "\n";
  if (runner.failed() > 0) {
    runner.PrintSummary();
    return 1;
  }
  out << "Tour complete.\n";
  return 0;
}

}  // namespace qm
