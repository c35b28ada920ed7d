/*
 * Moves a character's capsule once per fixed step. FixedUpdate takes the capsule from Shape and
 * the wanted displacement from HorizontalMove, lets Move resolve them against the world, and lets
 * the abilities restrict the result before it is written to the transform. Move carries grounded_
 * and verticalSpeed_ from one step to the next; Slide and Sweep only compute positions and hits.
 */
#include "platform/character/CharacterLocomotion.h"

#include <algorithm>
#include <cmath>

#include "platform/character/Ability.h"
#include "platform/character/Placement.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/math/Mathf.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"

namespace egress::character {

namespace {
// The gap kept between the capsule and what it touches, so that the next sweep does not
// start inside it.
constexpr float Skin = 0.01f;
// Sweeps and slides give up after this many bends.
constexpr int MaxSlides = 4;

Vector3 Flat(Vector3 v) {
  return Vector3{v.x, 0, v.z}.Normalized();
}
}  // namespace

void PlaceCharacter(GameObject& character, Vector3 position) {
  if (auto* locomotion = character.GetComponent<CharacterLocomotion>())
    locomotion->SetPosition(position);
  else
    character.transform().set_position(position);
}

void CharacterLocomotion::SetInput(Vector2 axes) {
  // std::clamp lets NaN through, and the input is kept until the next call, so a bad pair is
  // replaced by no input.
  if (!std::isfinite(axes.x) || !std::isfinite(axes.y)) axes = {};
  input_ = {std::clamp(axes.x, -1.0f, 1.0f), std::clamp(axes.y, -1.0f, 1.0f)};
}

void CharacterLocomotion::SetPosition(Vector3 position) {
  transform().set_position(position);
  verticalSpeed_ = 0;
  // Not grounded until the next step finds ground, so that step neither lifts the capsule nor
  // pulls it down to follow the floor from the old place.
  grounded_ = false;
  velocity_ = {};
}

void CharacterLocomotion::SetGravityEnabled(bool enabled) {
  gravityEnabled = enabled;
  if (!enabled) verticalSpeed_ = 0;
}

bool CharacterLocomotion::TryStartAbility(Ability& ability) {
  // An ability on another object is refused before its StartAbility is called.
  return &ability.gameObject() == &gameObject() && ability.StartAbility();
}

bool CharacterLocomotion::TryStopAbility(Ability& ability) {
  return &ability.gameObject() == &gameObject() && ability.StopAbility();
}

bool CharacterLocomotion::Walkable(Vector3 normal) const {
  // The y of a unit normal is the cosine of the slope: at a limit of 45 degrees it must reach
  // about 0.707, so a 30 degree slope (0.866) passes. The cap of 89 keeps the threshold above
  // zero, so an upright wall never counts as ground.
  return normal.y >= std::cos(std::clamp(maxSlopeAngle, 0.0f, 89.0f) * mathf::Deg2Rad);
}

CharacterLocomotion::Capsule CharacterLocomotion::Shape() const {
  auto* collider = gameObject().GetComponentInChildren<physics::CapsuleCollider>();
  if (collider && collider->enabled()) {
    physics::PlacedShape placed = collider->Placed();
    Vector3 a, b;
    placed.Segment(a, b);
    // Move and Standable take the bottom cap as the one near the feet, whichever way the collider
    // points.
    if (a.y > b.y) std::swap(a, b);
    Vector3 origin = transform().position();
    return {a - origin, b - origin, placed.shape.radius};
  }
  float r = std::max(radius, 0.01f);
  // At least two radii, so the top centre is never below the bottom one. A radius of 0.4 and a
  // height of 1.8 put the centres at 0.4 and 1.4.
  float h = std::max(height, 2 * r);
  return {{0, r, 0}, {0, h - r, 0}, r};
}

std::optional<physics::RaycastHit> CharacterLocomotion::Sweep(const Capsule& capsule, Vector3 from,
                                                              Vector3 direction,
                                                              float distance) const {
  return app().Service<physics::PhysicsWorld>().SweepCapsule(
      from + capsule.bottom, from + capsule.top, capsule.radius, direction, distance, collisionMask,
      physics::QueryTriggers::Ignore, &gameObject());
}

Vector3 CharacterLocomotion::HorizontalMove(float dt) const {
  // The length of the input only chooses between walking and running; the direction is normalized,
  // so an input of 0.5 walks at the full walkSpeed.
  float push = std::min(1.0f, input_.Magnitude());
  if (push < 0.01f) return {};
  Vector3 direction =
      (Flat(transform().right()) * input_.x + Flat(transform().forward()) * input_.y).Normalized();
  float speed = (push >= runThreshold ? runSpeed : walkSpeed) * movementSpeedMultiplier *
                Ability::SpeedMultiplier(gameObject());
  return direction * std::max(0.0f, speed) * dt;
}

bool CharacterLocomotion::Standable(const physics::RaycastHit& hit, Vector3 capCentre,
                                    float feet) const {
  if (Walkable(hit.normal)) return true;
  // The rounded bottom resting on an edge reports the edge's slant; the surface beyond the
  // edge, seen from just above it, tells whether it is a step the character may stand on.
  Vector3 beyond = hit.point + Flat(hit.point - capCentre) * 0.02f + Vector3::Up() * 0.05f;
  // Starting 0.05 above the contact and reaching 0.1 down, the ray finds surfaces within 0.05 of
  // the contact's height.
  auto surface = app().Service<physics::PhysicsWorld>().Raycast(
      beyond, Vector3::Down(), 0.1f, collisionMask, physics::QueryTriggers::Ignore);
  // feet is the height before the step's lift, so the lift cannot add to the climb: with
  // maxStepHeight 0.35, surfaces up to 0.36 above it are accepted.
  return surface && Walkable(surface->normal) && surface->point.y - feet <= maxStepHeight + Skin;
}

Vector3 CharacterLocomotion::Slide(const Capsule& capsule, Vector3 from, Vector3 move,
                                   bool flatten) const {
  Vector3 position = from;
  Vector3 wanted = move;
  for (int i = 0; i < MaxSlides; ++i) {
    float length = move.Magnitude();
    if (length < 1e-5f) break;
    Vector3 direction = move / length;
    // Looks Skin further than the move, so the gap is kept from a surface just past its end: a
    // move of 0.10 with a hit at 0.105 travels 0.095.
    auto hit = Sweep(capsule, position, direction, length + Skin);
    if (!hit) {
      position += move;
      break;
    }
    // A hit closer than Skin gives no travel rather than a step backwards.
    float travel = std::clamp(hit->distance - Skin, 0.0f, length);
    position += direction * travel;
    // Walls stand upright while walking: a slide never lifts the character over an edge.
    Vector3 normal = flatten ? Flat(hit->normal) : hit->normal;
    // A flattened floor or ceiling normal has almost no length, unlike a unit wall normal, and
    // leaves no direction to slide along.
    if (normal.SqrMagnitude() < 0.5f) break;
    Vector3 rest = direction * (length - travel);
    // Removes the part going into the surface: a rest of (0.3, 0, 0.4) against the normal (-1, 0,
    // 0) becomes (0, 0, 0.4).
    rest -= normal * Vector3::Dot(rest, normal);
    if (Vector3::Dot(rest, wanted) <= 0) break;  // a corner: going on would turn back
    move = rest;
  }
  return position;
}

Vector3 CharacterLocomotion::Move(const Capsule& capsule, Vector3 from, Vector3 horizontal,
                                  float dt) {
  if (!gravityEnabled) {
    grounded_ = false;
    verticalSpeed_ = 0;
    return Slide(capsule, from, horizontal, true);
  }
  // Up by the step height, across, and down again: what the raised capsule clears is a step.
  Vector3 position = from;
  float raised = 0;
  // Only from the ground, so a falling character is not lifted onto ledges.
  if (grounded_ && maxStepHeight > 0 && horizontal.SqrMagnitude() > 0) {
    auto ceiling = Sweep(capsule, position, Vector3::Up(), maxStepHeight + Skin);
    // A low ceiling shortens the lift: one hit at 0.2 allows 0.19.
    raised = ceiling ? std::max(0.0f, ceiling->distance - Skin) : maxStepHeight;
    position.y += raised;
  }
  position = Slide(capsule, position, horizontal, true);

  float gravity = app().Service<physics::PhysicsWorld>().gravity().y;
  // On the ground the speed restarts from zero, so walking off an edge begins a fresh fall instead
  // of one built up while standing.
  verticalSpeed_ = (grounded_ ? 0 : verticalSpeed_) + gravity * dt;
  float fall = std::max(0.0f, -verticalSpeed_ * dt);
  // Standing on the ground it follows the ground down steps and slopes.
  float reach = raised + fall + (grounded_ ? maxStepHeight : 0);
  auto ground = Sweep(capsule, position, Vector3::Down(), reach + Skin);
  if (ground && Standable(*ground, position + capsule.bottom, from.y)) {
    position.y -= std::max(0.0f, ground->distance - Skin);
    grounded_ = true;
    verticalSpeed_ = 0;
    return position;
  }
  grounded_ = false;
  // In the air only the lift and the fall are taken back, without the extra reach. Normals are not
  // flattened, so the capsule slides down slopes too steep to stand on.
  return Slide(capsule, position, {0, -(raised + fall), 0}, false);
}

void CharacterLocomotion::FixedUpdate() {
  auto dt = static_cast<float>(FrameTime::FixedDeltaTime);
  Vector3 from = transform().position();
  Vector3 to = Move(Shape(), from, HorizontalMove(dt), dt);
  to = Ability::RestrictPosition(gameObject(), to);
  transform().set_position(to);
  // Measured after the restriction, so a character held in place by an ability reports no speed.
  velocity_ = (to - from) / dt;
}

namespace {
bool LoadLayers(CharacterLocomotion& locomotion, const Json& value, LoadContext& context) {
  std::vector<std::string> names;
  if (!fields::DecodeField(value, names, context)) return false;
  LayerMask mask;
  for (const std::string& name : names) {
    std::optional<int> layer = layers::FromName(name);
    if (!layer) {
      context.Problem("no layer named '" + name + "'");
      return false;
    }
    mask = mask | LayerMask::Of(*layer);
  }
  // Assigned only once every name is resolved; an unknown layer leaves the previous mask
  // unchanged.
  locomotion.collisionMask = mask;
  return true;
}
}  // namespace

EGRESS_REGISTER_COMPONENT(CharacterLocomotion) {
  fields.Field("walkSpeed", &CharacterLocomotion::walkSpeed, 0, 1000)
      .Field("runSpeed", &CharacterLocomotion::runSpeed, 0, 1000)
      .Field("runThreshold", &CharacterLocomotion::runThreshold, 0.01, 1)
      .Field("movementSpeedMultiplier", &CharacterLocomotion::movementSpeedMultiplier, 0, 1000)
      .Field("maxStepHeight", &CharacterLocomotion::maxStepHeight, 0, 10)
      .Field("maxSlopeAngle", &CharacterLocomotion::maxSlopeAngle, 0.1, 89.9)
      .Field("gravityEnabled", &CharacterLocomotion::gravityEnabled)
      .Field("radius", &CharacterLocomotion::radius, 0.01, 100)
      .Field("height", &CharacterLocomotion::height, 0.02, 100)
      .Custom("collisionLayers", &LoadLayers);
}

}  // namespace egress::character
