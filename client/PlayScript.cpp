/*
 * Turns a text of one command per line into steps and plays them against a ScriptHands, one frame
 * at a time. ParseScript checks words, counts and ranges up front, so the runner can use a step's
 * fields without testing them again. Advance is called with the current time and keeps the
 * position and the start time of the current step; Run answers whether that step is finished.
 * Failure travels through Fail, which records the reason and ends the script, so Run still answers
 * true after it.
 */
#include "client/PlayScript.h"

#include "client/MonsterSight.h"

#include <charconv>
#include <cmath>

namespace egress::client {

namespace {

constexpr double DefaultWaitLimit = 60;

// Words of a line: spaces part them, double quotes hold spaces in; '#' ends the line.
std::vector<std::string> Words(std::string_view line, bool& unclosed) {
  std::vector<std::string> words;
  std::string word;
  // `any` records that a word has begun, even an empty one: a pair of quotes with nothing inside
  // gives an empty word, while repeated spaces give none.
  bool quoted = false, any = false;
  for (char c : line) {
    if (quoted) {
      if (c == '"')
        quoted = false;
      else
        word += c;
      continue;
    }
    if (c == '#') break;
    if (c == '"') {
      // A quote does not end the word, so quoted and bare text that touch are joined: a\"b c\"d
      // would be the one word ab cd with its quotes removed.
      quoted = any = true;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  unclosed = quoted;
  return words;
}

// The whole word must be a number: "2.5s" is refused because characters remain, and infinity and
// NaN are refused as well. `out` may have been written even when the result is false, so callers
// give up on the step then.
bool Number(const std::string& word, double& out) {
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

}  // namespace

// Stops at the first bad line and returns its message with file and line; the steps read before it
// are still in the result, so the error has to be looked at first.
ParsedScript ParseScript(std::string_view text, std::string_view fileName) {
  using K = ScriptStep::Kind;
  ParsedScript out;
  int number = 0;
  size_t start = 0;
  // Runs while start equals the size too, so a last line without a newline is read. After the last
  // line start is size + 1, which ends the loop, also for an empty text.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    bool unclosed = false;
    std::vector<std::string> w = Words(line, unclosed);
    const std::string at = std::string(fileName) + ":" + std::to_string(number) + ": ";
    if (unclosed) {
      out.error = at + "a double quote is not closed";
      return out;
    }
    if (w.empty()) continue;
    ScriptStep step;
    step.line = number;
    const std::string& verb = w[0];
    // The number of arguments without the verb. The conditions below test it before they index
    // `w`, and the short circuit keeps them inside the list.
    const size_t n = w.size() - 1;
    // Fills `out.error` and returns a copy of the result, so a branch can leave the parser with a
    // single return.
    auto bad = [&](const std::string& usage) {
      out.error = at + verb + " takes " + usage;
      return out;
    };
    auto seconds = [&](size_t i, double& s) { return Number(w[i], s) && s >= 0; };
    if (verb == "wait") {
      step.kind = K::Wait;
      if (n != 1 || !seconds(1, step.seconds)) return bad("a number of seconds (wait 2.5)");
    } else if (verb == "click") {
      step.kind = K::Click;
      if (n != 1) return bad("the name of one UI element (click \"Play offline\")");
      step.text = w[1];
    } else if (verb == "hold" || verb == "press") {
      step.kind = verb == "hold" ? K::Hold : K::Press;
      const size_t want = verb == "hold" ? 2 : 1;
      // An unknown key name gives no value; None is refused separately because it is a valid name
      // for no key.
      auto key = n >= 1 ? input::KeyCodeFromName(w[1]) : std::nullopt;
      if (n != want || !key || *key == input::KeyCode::None ||
          (want == 2 && !seconds(2, step.seconds)))
        return bad(want == 2 ? "a key and seconds (hold W 1.5)" : "a key (press Escape)");
      step.key = *key;
    } else if (verb == "tap" || verb == "look") {
      step.kind = verb == "tap" ? K::Tap : K::Look;
      // The middle of the screen, kept when "tap" has no arguments. Only taps are limited to 0 to
      // 1; a look is in pixels and may be negative.
      double x = 0.5, y = 0.5;
      const bool fractions = verb == "tap";
      if (!(fractions && n == 0) && (n != 2 || !Number(w[1], x) || !Number(w[2], y) ||
                                     (fractions && (x < 0 || x > 1 || y < 0 || y > 1))))
        return bad(fractions ? "nothing, or fractions of the screen (tap 0.5 0.25)"
                             : "pixels across and up (look 200 0)");
      step.point = {static_cast<float>(x), static_cast<float>(y)};
    } else if (verb == "waitscene" || verb == "waitfor") {
      step.kind = verb == "waitscene" ? K::WaitScene : K::WaitFor;
      // Replaced only when a second argument is given.
      step.seconds = DefaultWaitLimit;
      if (n < 1 || n > 2 || (n == 2 && !seconds(2, step.seconds)))
        return bad(verb == "waitscene" ? "a scene and at most seconds (waitscene Level0 30)"
                                       : "a UI element and at most seconds (waitfor Hud 30)");
      step.text = w[1];
    } else if (verb == "waitlevel") {
      step.kind = K::WaitLevel;
      step.seconds = DefaultWaitLimit;
      if (n > 1 || (n == 1 && !seconds(1, step.seconds)))
        return bad("at most seconds (waitlevel 30)");
    } else if (verb == "spawnmonster") {
      step.kind = K::SpawnMonster;
      // For this verb `seconds` carries the metres ahead, and Run passes it on as a distance. Zero
      // is refused here, unlike for the times.
      step.seconds = MonsterSight::DefaultAhead;
      if (n > 2 || (n >= 1 && (!Number(w[1], step.seconds) || step.seconds <= 0)))
        return bad("at most metres ahead and a monster (spawnmonster 4 Bacteria)");
      if (n == 2) step.text = w[2];
    } else if (verb == "waitmonster") {
      step.kind = K::WaitMonster;
      step.seconds = DefaultWaitLimit;
      if (n > 1 || (n == 1 && !seconds(1, step.seconds)))
        return bad("at most seconds (waitmonster 10)");
    } else if (verb == "screenshot") {
      step.kind = K::Screenshot;
      if (n > 1) return bad("at most a mark (screenshot menu)");
      if (n == 1) step.text = w[1];
    } else if (verb == "quit") {
      step.kind = K::Quit;
      if (n != 0) return bad("nothing");
    } else {
      out.error = at + "unknown step \"" + verb +
                  "\" (wait, click, hold, press, tap, look, waitscene, waitlevel, waitfor, "
                  "spawnmonster, waitmonster, screenshot, quit)";
      return out;
    }
    out.steps.push_back(step);
  }
  return out;
}

// Setting `done_` is what stops Advance's loop; the step index moves on once more but is not used
// again.
void ScriptRunner::Fail(const ScriptStep& step, const std::string& why) {
  failure_ = "line " + std::to_string(step.line) + ": " + why;
  done_ = true;
}

// Finished waits fall through to the next step within the same call, while an action ends the
// call. With "waitscene", "click", "wait", the click happens in the call that sees the scene, and
// the wait starts counting in the following one.
void ScriptRunner::Advance(double now, ScriptHands& hands) {
  while (!done_) {
    if (next_ >= steps_.size()) {
      done_ = true;
      return;
    }
    const ScriptStep& step = steps_[next_];
    // A negative value means that the step has not started, so `now` must not be negative. The
    // first Run of a step therefore sees an elapsed time of exactly 0.
    if (stepStarted_ < 0) stepStarted_ = now;
    if (!Run(step, now, hands)) return;  // goes on next frame
    ++next_;
    stepStarted_ = -1;
    // A click or a key needs the frame to take effect before the next step acts.
    using K = ScriptStep::Kind;
    if (step.kind != K::Wait && step.kind != K::WaitScene && step.kind != K::WaitLevel &&
        step.kind != K::WaitFor && step.kind != K::WaitMonster)
      return;
  }
}

bool ScriptRunner::Run(const ScriptStep& step, double now, ScriptHands& hands) {
  using K = ScriptStep::Kind;
  const double elapsed = now - stepStarted_;
  switch (step.kind) {
    case K::Wait:
      return elapsed >= step.seconds;
    case K::Click: {
      std::string error;
      if (!hands.Click(step.text, error)) Fail(step, error);
      return true;
    }
    case K::Hold:
      // The exact comparison picks out the step's first call, so the key goes down once as long as
      // time moves on between calls. "hold W 0" presses and releases within one call.
      if (elapsed == 0) hands.KeyDown(step.key);
      if (elapsed < step.seconds) return false;
      hands.KeyUp(step.key);
      return true;
    case K::Press:
      // Down in one call and up in the next, so the key is held across a frame.
      if (elapsed == 0) {
        hands.KeyDown(step.key);
        return false;
      }
      hands.KeyUp(step.key);
      return true;
    case K::Tap:
      hands.Tap(step.point);
      return true;
    case K::Look:
      hands.Look(step.point);
      return true;
    case K::SpawnMonster: {
      std::string error;
      if (!hands.SpawnMonster(static_cast<float>(step.seconds), step.text, error))
        Fail(step, "no monster brought in: " + error);
      return true;
    }
    case K::WaitScene:
    case K::WaitLevel:
    case K::WaitFor:
    case K::WaitMonster: {
      // The four waits differ only in this test and in the failure text.
      const bool there = step.kind == K::WaitScene   ? hands.ActiveScene() == step.text
                         : step.kind == K::WaitLevel ? hands.InLevel()
                         : step.kind == K::WaitFor   ? hands.Shown(step.text)
                                                     : hands.MonsterInView();
      if (there) return true;
      // The condition was tested first, so one that comes true in the very call where time runs
      // out still succeeds. A limit of 0 allows at least one more call, because the elapsed time
      // must exceed it.
      if (elapsed <= step.seconds) return false;
      const std::string what =
          step.kind == K::WaitScene   ? "the scene \"" + step.text + "\" was not active"
          : step.kind == K::WaitLevel ? std::string("the player was not in a level")
          : step.kind == K::WaitFor   ? "no UI element \"" + step.text + "\" was shown"
                                      : std::string("no monster came into view");
      Fail(step, what + " within " + std::to_string(static_cast<int>(step.seconds)) +
                     " s (the scene is \"" + hands.ActiveScene() + "\")");
      return true;
    }
    case K::Screenshot:
      hands.Screenshot(step.text);
      return true;
    case K::Quit:
      // Ends the script without a failure text, whatever steps follow.
      done_ = true;
      return true;
  }
  return true;
}

}  // namespace egress::client
