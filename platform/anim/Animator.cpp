/*
 * Plays an object's animation clips from the values of its parameters and hands the markers they
 * pass to the object's other components. Loading fills parameters_ and clips_, and playback_ grows
 * together with clips_, so one index serves both. Awake reports clips whose parameter does not
 * fit. Update then asks Wanted about each clip, moves that clip's ClipPlayback on and gathers
 * markers in raised_, which RaiseEvent delivers once the whole list is done. Parameters are found
 * by the hash of their name, and the typed getters and setters check the kind before they touch a
 * value.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/engine/App.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace egress {

namespace {
using Type = AnimatorControllerParameterType;

// Read in both directions: NameOf turns a kind into text for log messages, and LoadParameters
// turns a scene file's "type" into a kind.
constexpr std::pair<std::string_view, Type> TypeNames[] = {
    {"Float", Type::Float}, {"Int", Type::Int}, {"Bool", Type::Bool}, {"Trigger", Type::Trigger}};

std::string_view NameOf(Type type) {
  for (const auto& [name, t] : TypeNames)
    if (t == type) return name;
  return "?";
}
}  // namespace

// Find goes by id alone, so a second name with the same hash would be unreachable; it is refused
// just like a repeated name. The id is taken first because the name is moved from further down.
bool Animator::AddParameter(std::string name, Type type, float initial) {
  int id = StringToHash(name);
  if (name.empty() || Find(id) != nullptr) return false;
  AnimatorControllerParameter p;
  p.name = std::move(name);
  p.nameHash = id;
  p.type = type;
  // Only the field of the parameter's own kind takes `initial`. An Int drops the fraction (3.9
  // becomes 3), and a Trigger ignores it and starts unset.
  p.floatState.value = type == Type::Float ? initial : 0;
  p.intValue = type == Type::Int ? static_cast<int>(initial) : 0;
  p.boolValue = type == Type::Bool && initial != 0;
  // Growing the vector can move its elements, so a pointer from Find must not be kept across this
  // call.
  parameters_.push_back(std::move(p));
  return true;
}

AnimatorControllerParameter* Animator::Find(int id) {
  for (auto& p : parameters_)
    if (p.nameHash == id) return &p;
  return nullptr;
}

const AnimatorControllerParameter* Animator::Find(int id) const {
  return const_cast<Animator*>(this)->Find(id);
}

const AnimatorControllerParameter* Animator::Expect(int id, Type type) const {
  const AnimatorControllerParameter* p = Find(id);
  if (p && p->type == type) return p;
  Warn(id, type);
  return nullptr;
}

// The set holds ids without the wanted kind, so once an id has warned, a later misuse of it as yet
// another kind is silent. It is mutable because the const getters also end up here.
void Animator::Warn(int id, Type wanted) const {
  if (!warned_.insert(id).second) return;
  const AnimatorControllerParameter* p = Find(id);
  std::string what = p ? "parameter '" + p->name + "' is a " + std::string(NameOf(p->type)) +
                             ", not a " + std::string(NameOf(wanted))
                       : "no parameter with id " + std::to_string(id);
  log().Warning("Animator on '" + gameObject().Path() + "': " + what);
}

// std::as_const picks the const overload; without it this function would call itself forever.
// Casting the result back is allowed because the parameter belongs to this non-const animator.
AnimatorControllerParameter* Animator::Expect(int id, Type type) {
  return const_cast<AnimatorControllerParameter*>(std::as_const(*this).Expect(id, type));
}

float Animator::GetFloat(int id) const {
  const auto* p = Expect(id, Type::Float);
  return p ? p->floatState.value : 0;
}

// Also clears the damping velocity, so a later damped SetFloat starts from rest at this value.
void Animator::SetFloat(int id, float value) {
  if (auto* p = Expect(id, Type::Float)) p->floatState = {value, 0};
}

// The velocity stays in floatState between calls, which is what makes the motion continuous. From
// 0 at rest toward 1, with a dampTime of 0.1 and a deltaTime of 1/60, one call gives about 0.044.
void Animator::SetFloat(int id, float value, float dampTime, float deltaTime) {
  if (auto* p = Expect(id, Type::Float))
    p->floatState = SmoothDamp(p->floatState, value, dampTime, deltaTime);
}

int Animator::GetInteger(int id) const {
  const auto* p = Expect(id, Type::Int);
  return p ? p->intValue : 0;
}

void Animator::SetInteger(int id, int value) {
  if (auto* p = Expect(id, Type::Int)) p->intValue = value;
}

// Uses Find because Expect accepts one kind only and would warn about a trigger. SetBool does go
// through Expect, so a trigger can be read as a bool but not set as one.
bool Animator::GetBool(int id) const {
  const AnimatorControllerParameter* p = Find(id);
  if (p && (p->type == Type::Bool || p->type == Type::Trigger)) return p->boolValue;
  Warn(id, Type::Bool);
  return false;
}

void Animator::SetBool(int id, bool value) {
  if (auto* p = Expect(id, Type::Bool)) p->boolValue = value;
}

void Animator::SetTrigger(int id) {
  if (auto* p = Expect(id, Type::Trigger)) p->boolValue = true;
}

void Animator::ResetTrigger(int id) {
  if (auto* p = Expect(id, Type::Trigger)) p->boolValue = false;
}

void Animator::ResetAllTriggers() {
  for (auto& p : parameters_)
    if (p.type == Type::Trigger) p.boolValue = false;
}

int Animator::RaiseEvent(const AnimationEvent& event) {
  if (!isActiveAndEnabled()) return 0;
  int received = 0;
  // A receiver may add or remove components; walk a copy.
  std::vector<std::shared_ptr<Component>> components = gameObject().Components();
  // The copied shared pointers keep a component alive even if an earlier receiver removes it.
  // Whether it is enabled is asked at its own turn, so one switched off during the walk is
  // skipped, and one added during the walk misses this event.
  for (const auto& c : components) {
    auto* receiver = dynamic_cast<AnimationEventReceiver*>(c.get());
    if (receiver == nullptr || !c->isActiveAndEnabled()) continue;
    receiver->OnAnimationEvent(event);
    ++received;
  }
  return received;
}

// Each accepted entry goes through AddParameter, so declared parameters obey the same rules as
// those added from code.
bool Animator::LoadParameters(const Json& list, LoadContext& context) {
  return fields::DecodeList(list, context, [&](const Json& entry) {
    // The string check matters because get<std::string>() below throws on any other JSON type.
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
        !entry.contains("type")) {
      context.Problem("a parameter needs a \"name\" and a \"type\"");
      return false;
    }
    std::vector<std::pair<std::string_view, int>> names;
    for (const auto& [n, t] : TypeNames)
      names.emplace_back(n, static_cast<int>(t));
    int type = 0;
    if (!fields::DecodeEnum(entry["type"], type, names, context)) return false;
    float initial = 0;
    // A default may be written as true or false as well as a number; it travels as 1 or 0 and
    // AddParameter turns it into the parameter's kind.
    if (auto d = entry.find("default"); d != entry.end()) {
      if (d->is_boolean()) {
        initial = d->get<bool>() ? 1.0f : 0.0f;
      } else if (!fields::Decode(*d, initial, context)) {
        return false;
      }
    }
    std::string name = entry["name"].get<std::string>();
    if (!AddParameter(name, static_cast<Type>(type), initial)) {
      context.Problem("parameter '" + name + "' is empty, declared twice or shares its id");
      return false;
    }
    return true;
  });
}

namespace {

// One entry of a clip's "events".
bool ReadMarker(const Json& entry, const AnimationClip& clip, LoadContext& c, ClipEvent& out) {
  if (!entry.is_object() || !entry.contains("time") || !entry.contains("function")) {
    c.Problem("clip '" + clip.name + "': an event needs a \"time\" and a \"function\"");
    return false;
  }
  if (!fields::Decode(entry["time"], out.time, c) ||
      !fields::Decode(entry["function"], out.event.functionName, c))
    return false;
  // Both ends are allowed: a marker at 1.2 in a clip of 1.2 s is valid. The clip's length must
  // have been read before this runs.
  if (out.time < 0 || out.time > clip.length) {
    c.Problem("clip '" + clip.name + "': event '" + out.event.functionName + "' at " +
              std::to_string(out.time) + " s lies outside the clip (0 to its length)");
    return false;
  }
  if (auto f = entry.find("float");
      f != entry.end() && !fields::Decode(*f, out.event.floatParameter, c))
    return false;
  if (auto i = entry.find("int");
      i != entry.end() && !fields::Decode(*i, out.event.intParameter, c))
    return false;
  if (auto t = entry.find("string");
      t != entry.end() && !fields::Decode(*t, out.event.stringParameter, c))
    return false;
  return true;
}

// The one key of "trigger", "bool" or "blend" that says what plays the clip.
bool ReadCondition(const Json& entry, AnimationClip& clip, LoadContext& c) {
  // Counts the keys present, so that none and several are refused alike and no key silently wins
  // over another.
  int given =
      int(entry.contains("trigger")) + int(entry.contains("bool")) + int(entry.contains("blend"));
  if (given != 1) {
    c.Problem("clip '" + clip.name + "' needs one of \"trigger\", \"bool\" or \"blend\"");
    return false;
  }
  ClipCondition& when = clip.when;
  if (entry.contains("trigger")) {
    when.kind = ClipCondition::Kind::Trigger;
    return fields::Decode(entry["trigger"], when.parameter, c);
  }
  if (entry.contains("bool")) {
    when.kind = ClipCondition::Kind::Bool;
    return fields::Decode(entry["bool"], when.parameter, c);
  }
  const Json& blend = entry["blend"];
  when.kind = ClipCondition::Kind::Blend;
  if (!blend.is_object() || !blend.contains("parameter") || !blend.contains("from") ||
      !blend.contains("full")) {
    c.Problem("clip '" + clip.name + "': \"blend\" needs \"parameter\", \"from\" and \"full\"");
    return false;
  }
  if (!fields::Decode(blend["parameter"], when.parameter, c) ||
      !fields::Decode(blend["from"], when.from, c) || !fields::Decode(blend["full"], when.full, c))
    return false;
  // Wanted divides by full - from, so equal bounds would divide by zero and reversed ones would
  // turn the weight around.
  if (when.full <= when.from) {
    c.Problem("clip '" + clip.name + "': a blend's \"full\" must lie above its \"from\"");
    return false;
  }
  return true;
}

}  // namespace

// Name and length are read first because the later messages quote the name and ReadMarker compares
// times with the length. Whether the length itself is acceptable is decided last, by AddClip.
bool Animator::LoadClips(const Json& list, LoadContext& context) {
  return fields::DecodeList(list, context, [&](const Json& entry) {
    AnimationClip clip;
    if (!entry.is_object() || !entry.contains("name") || !entry.contains("length") ||
        !fields::Decode(entry["name"], clip.name, context) ||
        !fields::Decode(entry["length"], clip.length, context)) {
      context.Problem("a clip needs a \"name\" and a \"length\" in seconds");
      return false;
    }
    if (auto loop = entry.find("loop");
        loop != entry.end() && !fields::Decode(*loop, clip.loop, context))
      return false;
    if (!ReadCondition(entry, clip, context)) return false;
    if (auto events = entry.find("events"); events != entry.end()) {
      bool ok = fields::DecodeList(*events, context, [&](const Json& e) {
        ClipEvent marker;
        if (!ReadMarker(e, clip, context, marker)) return false;
        clip.events.push_back(std::move(marker));
        return true;
      });
      if (!ok) return false;
    }
    // Kept for the message, since the clip is moved into AddClip even when it is refused.
    std::string name = clip.name;
    if (!AddClip(std::move(clip))) {
      context.Problem("clip '" + name +
                      "' is declared twice, or its length is not above 0 and "
                      "at most 3600 s");
      return false;
    }
    return true;
  });
}

// Writing the test as !(length > 0) also refuses a NaN, which `length <= 0` would let through.
bool Animator::AddClip(AnimationClip clip) {
  if (clip.name.empty() || !(clip.length > 0) || clip.length > AnimationClip::MaximumLength)
    return false;
  for (const AnimationClip& other : clips_)
    if (other.name == clip.name) return false;
  // Playback raises markers in list order, so this sort is what puts those passed within one frame
  // in time order. Being stable, it leaves markers at the same time in the order they were given.
  std::stable_sort(clip.events.begin(), clip.events.end(),
                   [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
  clips_.push_back(std::move(clip));
  // Must accompany every push to clips_, as Update and PlaybackOf use one index for both vectors.
  playback_.emplace_back();
  return true;
}

// Parameters are read after the clips (a file's keys come in name order), so a clip's
// parameter is checked once the object is made.
void Animator::Awake() {
  // Only reports: the clip stays in the list, and Wanted turns it down each frame for the same
  // mismatch.
  for (const AnimationClip& clip : clips_) {
    Type wanted = clip.when.kind == ClipCondition::Kind::Trigger ? Type::Trigger
                  : clip.when.kind == ClipCondition::Kind::Bool  ? Type::Bool
                                                                 : Type::Float;
    const AnimatorControllerParameter* p = Find(StringToHash(clip.when.parameter));
    if (p == nullptr || p->type != wanted)
      log().Error("Animator on '" + gameObject().Path() + "': clip '" + clip.name +
                  "' is played by " + std::string(NameOf(wanted)) + " '" + clip.when.parameter +
                  "', which the animator does not declare as one; it never plays");
  }
}

// Looks the parameter up with Find, so a clip with a wrong parameter does not warn from here.
// Trigger and Bool clips have weight 1.
bool Animator::Wanted(const AnimationClip& clip, float& weight) {
  AnimatorControllerParameter* p = Find(StringToHash(clip.when.parameter));
  weight = 1;
  switch (clip.when.kind) {
    case ClipCondition::Kind::Trigger:
      return p && p->type == Type::Trigger && p->boolValue;
    case ClipCondition::Kind::Bool:
      return p && p->type == Type::Bool && p->boolValue;
    case ClipCondition::Kind::Blend:
      if (!p || p->type != Type::Float) return false;
      // With from 0.1 and full 0.5, a value of 0.3 gives 0.2 / 0.4 = 0.5. A value of 0.1 or less
      // gives 0, which counts as not wanted, and 0.5 or more gives 1.
      weight = std::clamp(
          (p->floatState.value - clip.when.from) / (clip.when.full - clip.when.from), 0.0f, 1.0f);
      return weight > 0;
  }
  return false;
}

void Animator::Update() {
  if (clips_.empty()) return;
  float dt = static_cast<float>(app().Time().deltaTime);
  raised_.clear();
  for (size_t i = 0; i < clips_.size(); ++i) {
    const AnimationClip& clip = clips_[i];
    ClipPlayback& playback = playback_[i];
    float weight = 0;
    bool wanted = Wanted(clip, weight);
    // A trigger set while its clip is playing stays set and starts the clip again in the update
    // after it ends. If several clips share a trigger, the first idle one in list order uses it
    // up.
    if (clip.when.kind == ClipCondition::Kind::Trigger) {
      // A trigger starts the clip and is used up; the clip then plays to its end.
      if (wanted && !playback.playing) {
        ResetTrigger(StringToHash(clip.when.parameter));
        playback.Begin();
      }
      // Runs in the same update as Begin, so a marker at 0 is raised in the starting frame. For a
      // clip that is not playing, Advance returns at once.
      playback.Advance(clip, dt, 1, false, raised_);
      continue;
    }
    if (!wanted) {
      playback.Stop();
      continue;
    }
    if (!playback.playing) playback.Begin();
    // Holding keeps a finished clip marked as playing; otherwise the line above would begin it
    // again while its condition still holds.
    playback.Advance(clip, dt, weight, true, raised_);
  }
  // Raised after every clip has moved on: a receiver may change parameters.
  for (const AnimationEvent& event : raised_)
    RaiseEvent(event);
}

// Null for an unknown name, which IsPlaying and WeightOf report as false and 0. The pointer lasts
// only until AddClip grows playback_.
const ClipPlayback* Animator::PlaybackOf(std::string_view clip) const {
  for (size_t i = 0; i < clips_.size(); ++i)
    if (clips_[i].name == clip) return &playback_[i];
  return nullptr;
}

bool Animator::IsPlaying(std::string_view clip) const {
  const ClipPlayback* p = PlaybackOf(clip);
  return p && p->playing;
}

// The playback keeps its last weight after it stops, hence the check on playing. The weight is
// that of the latest update, so a parameter set since then does not show yet.
float Animator::WeightOf(std::string_view clip) const {
  const ClipPlayback* p = PlaybackOf(clip);
  return p && p->playing ? p->weight : 0;
}

EGRESS_REGISTER_COMPONENT(Animator) {
  fields.Field("applyRootMotion", &Animator::applyRootMotion)
      .Custom("parameters",
              [](Animator& a, const Json& j, LoadContext& c) { return a.LoadParameters(j, c); })
      .Custom("clips",
              [](Animator& a, const Json& j, LoadContext& c) { return a.LoadClips(j, c); });
}

}  // namespace egress
