#include "platform/tween/Tweens.h"

#include <algorithm>

#include "platform/engine/App.h"

namespace egress {

namespace {
// Time a frame must still hold to count as reaching the end of a pass: frame times are
// sums of doubles, and 30 frames of 1/60 s must end a 0.5 s tween on the 30th frame.
constexpr double Slack = 1e-9;

// a at 0 and b at 1 exactly, so that an end state is the value asked for.
float Lerp(float a, float b, float f) {
  if (f <= 0) return a;
  if (f >= 1) return b;
  return a + (b - a) * f;
}

float& Coordinate(Vector3& v, Axis axis) {
  return axis == Axis::X ? v.x : axis == Axis::Y ? v.y : v.z;
}
}  // namespace

struct Tweens::Tween {
  uint32_t id = 0;
  int64_t bornFrame = 0;
  Ref<GameObject> owner;             // the object moved, or the graphic's object
  Ref<Component> graphic;            // a faded graphic that is a component
  bool needsOwner = true;            // false for a graphic that is not part of an object
  std::function<void(float)> apply;  // sets the value a share f of the way from start to end
  double duration = 0;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::Linear;
  double elapsed = 0;  // in the current pass
  int passes = 0;      // finished
  int64_t lastPassFrame = -1;
  bool done = false;
  bool killed = false;
  std::function<void()> onComplete, onStepComplete;

  bool Alive() const {
    if (needsOwner && (!owner || owner->IsDestroyed())) return false;
    return !graphic.Expired();
  }
  bool Backward(int pass) const { return loopType == LoopType::Yoyo && pass % 2 == 1; }
  // A backward pass retraces the forward one: the same curve, run from its end.
  void ApplyAt(double share) {
    apply(Evaluate(ease, static_cast<float>(Backward(passes) ? 1 - share : share)));
  }
  // The value at the end of the pass with this index.
  void ApplyEndOf(int pass) { apply(Backward(pass) ? 0.0f : 1.0f); }
};

Tweens::Tweens(App& app) : app_(app) {
  hook_ = app_.AddHook(FramePhase::PostUpdate, [this] { Advance(); });
}

Tweens::~Tweens() {
  app_.RemoveHook(hook_);
}

TweenHandle Tweens::Add(std::unique_ptr<Tween> tween) {
  tween->id = ++lastId_;
  tween->bornFrame = app_.Time().frameCount;
  // Shorter than this counts as no length: such a pass ends once a frame, which keeps an
  // endless one from filling a frame with passes.
  if (tween->duration < 1e-6) tween->duration = 0;
  TweenHandle handle(this, tween->id);
  tweens_.push_back(std::move(tween));
  return handle;
}

TweenHandle Tweens::RotateAroundLocalAxis(Transform& target, Vector3 localAxis, float degrees,
                                          float duration) {
  auto t = std::make_unique<Tween>();
  t->owner = &target.gameObject();
  t->duration = duration;
  Quaternion start = target.localRotation();
  Vector3 axis = localAxis.Normalized();
  t->apply = [&target, start, axis, degrees](float f) {
    target.set_localRotation(f == 0 ? start : start * Quaternion::AngleAxis(degrees * f, axis));
  };
  return Add(std::move(t));
}

TweenHandle Tweens::MoveLocal(Transform& target, Axis axis, float to, float duration) {
  auto t = std::make_unique<Tween>();
  t->owner = &target.gameObject();
  t->duration = duration;
  Vector3 p = target.localPosition();
  float from = Coordinate(p, axis);
  t->apply = [&target, axis, from, to](float f) {
    Vector3 now = target.localPosition();
    Coordinate(now, axis) = Lerp(from, to, f);
    target.set_localPosition(now);
  };
  return Add(std::move(t));
}

TweenHandle Tweens::RotateYawTo(Transform& target, float yaw, float duration) {
  auto t = std::make_unique<Tween>();
  t->owner = &target.gameObject();
  t->duration = duration;
  Vector3 start = target.localEulerAngles();
  t->apply = [&target, start, yaw](float f) {
    target.set_localEulerAngles({start.x, Lerp(start.y, yaw, f), start.z});
  };
  return Add(std::move(t));
}

TweenHandle Tweens::FadeAlpha(Fadeable& graphic, float to, float duration) {
  return FadeAlpha(graphic, graphic.alpha(), to, duration);
}

TweenHandle Tweens::FadeAlpha(Fadeable& graphic, float from, float to, float duration) {
  auto t = std::make_unique<Tween>();
  if (auto* component = dynamic_cast<Component*>(&graphic)) {
    t->graphic = component;
    t->owner = &component->gameObject();
  } else {
    t->needsOwner = false;
  }
  t->duration = duration;
  graphic.set_alpha(from);
  t->apply = [&graphic, from, to](float f) { graphic.set_alpha(Lerp(from, to, f)); };
  return Add(std::move(t));
}

Tweens::Tween* Tweens::Find(uint32_t id) const {
  // Tweens are kept in the order they were made, which is the order of their ids.
  auto it = std::lower_bound(tweens_.begin(), tweens_.end(), id,
                             [](const auto& t, uint32_t key) { return t->id < key; });
  return it != tweens_.end() && (*it)->id == id ? it->get() : nullptr;
}

void Tweens::Advance() {
  const int64_t frame = app_.Time().frameCount;
  const double dt = app_.Time().deltaTime;
  const size_t count = tweens_.size();  // tweens made by callbacks wait for the next frame
  auto moving = [&](Tween& t) {
    if (t.done || t.bornFrame >= frame) return false;
    if (t.Alive()) return t.duration > 0 || t.lastPassFrame < frame;
    t.done = true;  // its object went: no callbacks
    return false;
  };
  // The frame in slices that end where a pass ends, so that every callback sees the
  // values of all tweens at the moment it is due.
  for (double spent = 0;;) {
    double slice = dt - spent;
    bool passEnds = false;
    for (size_t i = 0; i < count; ++i) {
      Tween& t = *tweens_[i];
      if (!moving(t)) continue;
      double need = t.duration - t.elapsed;
      if (need <= slice + Slack) {
        slice = std::min(slice, need);
        passEnds = true;
      }
    }
    std::vector<size_t> ended;
    for (size_t i = 0; i < count; ++i)
      if (moving(*tweens_[i]) && Move(*tweens_[i], slice, frame)) ended.push_back(i);
    spent += slice;
    for (size_t i : ended)
      EndPass(*tweens_[i]);
    if (!passEnds) break;
  }
  std::erase_if(tweens_, [](const auto& t) { return t->done; });
}

bool Tweens::Move(Tween& t, double seconds, int64_t frame) {
  double need = t.duration - t.elapsed;
  if (need > seconds + Slack) {
    t.elapsed += seconds;
    t.ApplyAt(t.elapsed / t.duration);
    return false;
  }
  t.elapsed = 0;
  t.ApplyEndOf(t.passes);
  t.passes++;
  t.lastPassFrame = frame;
  return true;
}

void Tweens::EndPass(Tween& t) {
  if (t.killed) return;  // by an earlier callback of the same moment
  if (t.onStepComplete) {
    auto fn = t.onStepComplete;
    fn();
  }
  if (t.killed || t.loops < 0 || t.passes < t.loops) return;
  t.done = true;
  if (t.onComplete) {
    auto fn = t.onComplete;
    fn();
  }
}

void Tweens::Finish(Tween& t, bool runCallbacks) {
  t.done = true;
  t.killed = true;
  if (!runCallbacks || !t.Alive()) return;
  t.ApplyEndOf(t.loops >= 0 ? t.loops - 1 : t.passes);
  if (t.onComplete) {
    auto fn = t.onComplete;
    fn();
  }
}

void Tweens::KillTweensOf(const GameObject& object, bool complete) {
  for (size_t i = 0; i < tweens_.size(); ++i)
    if (!tweens_[i]->done && tweens_[i]->owner == &object) Finish(*tweens_[i], complete);
}

void Tweens::KillAll() {
  for (size_t i = 0; i < tweens_.size(); ++i)
    if (!tweens_[i]->done) Finish(*tweens_[i], false);
}

int Tweens::ActiveCount() const {
  return static_cast<int>(
      std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return !t->done; }));
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (auto* t = tweens_ ? tweens_->Find(id_) : nullptr) t->ease = ease;
  return *this;
}

TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
  if (auto* t = tweens_ ? tweens_->Find(id_) : nullptr) {
    t->loops = loops < 0 ? -1 : std::max(1, loops);
    t->loopType = type;
  }
  return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
  if (auto* t = tweens_ ? tweens_->Find(id_) : nullptr) t->onComplete = std::move(fn);
  return *this;
}

TweenHandle& TweenHandle::OnStepComplete(std::function<void()> fn) {
  if (auto* t = tweens_ ? tweens_->Find(id_) : nullptr) t->onStepComplete = std::move(fn);
  return *this;
}

void TweenHandle::Kill(bool complete) {
  auto* t = tweens_ ? tweens_->Find(id_) : nullptr;
  if (t && !t->done) tweens_->Finish(*t, complete);
}

bool TweenHandle::IsActive() const {
  auto* t = tweens_ ? tweens_->Find(id_) : nullptr;
  return t && !t->done && t->Alive();
}

}  // namespace egress
