/*
 * Builds a small running app for physics tests and records what its colliders report. A test
 * places objects through the helpers, attaches listeners where it cares about contacts, then
 * advances frames and reads back transforms, journal lines or stored collisions. The listeners
 * made by the fixture write to one shared journal, so the order of notifications across several
 * objects can be checked. The objects belong to the app, so the raw pointers the helpers return
 * are good only until the object is destroyed.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/App.h"
#include "platform/engine/FrameTime.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CollisionListener.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace egress::physics::testing {

using egress::testing::Journal;
using egress::testing::TempDir;
using egress::testing::TestOptions;

// Writes every notification it hears as "label.Kind.otherObject".
class Listener : public Component, public CollisionListener {
 public:
  // While this is null, notifications leave no journal line, but collision enters are still stored
  // below.
  Journal* journal = nullptr;
  std::string label;
  std::vector<Collision> collisions;  // every OnCollisionEnter, in order

  void OnTriggerEnter(Collider& other) override { Note("TriggerEnter", other); }
  void OnTriggerStay(Collider& other) override { Note("TriggerStay", other); }
  void OnTriggerExit(Collider& other) override { Note("TriggerExit", other); }
  void OnCollisionEnter(const Collision& c) override {
    collisions.push_back(c);
    Note("CollisionEnter", *c.collider);
  }
  void OnCollisionStay(const Collision& c) override { Note("CollisionStay", *c.collider); }
  void OnCollisionExit(const Collision& c) override { Note("CollisionExit", *c.collider); }

 private:
  // The last part is the other object's name, not its listener's label: a stone labelled "stone"
  // landing on Floor gives "stone.CollisionEnter.Floor". Objects that share a name can't be told
  // apart here.
  void Note(const char* kind, Collider& other) {
    if (journal) journal->Add(label + "." + kind + "." + other.gameObject().name());
  }
};

// A device with helpers that place colliders and step the fixed step.
class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsWorld& world() { return app.Service<PhysicsWorld>(); }

  // The pose is set before a helper adds its collider, so the collider never exists at the origin
  // first.
  GameObject* Object(const std::string& name, Vector3 position, Quaternion rotation = {}) {
    GameObject* o = app.CreateObject(name);
    o->transform().SetPositionAndRotation(position, rotation);
    return o;
  }
  // Gives a collider with no Rigidbody, which stays put as static geometry unless the test adds a
  // body to its object.
  BoxCollider* Box(const std::string& name, Vector3 position, Vector3 size = Vector3::One(),
                   Quaternion rotation = {}) {
    auto* box = Object(name, position, rotation)->AddComponent<BoxCollider>();
    box->set_size(size);
    return box;
  }
  SphereCollider* Sphere(const std::string& name, Vector3 position, float radius = 0.5f) {
    auto* sphere = Object(name, position)->AddComponent<SphereCollider>();
    sphere->set_radius(radius);
    return sphere;
  }
  CapsuleCollider* Capsule(const std::string& name, Vector3 position, float radius, float height,
                           int direction = 1) {
    auto* capsule = Object(name, position)->AddComponent<CapsuleCollider>();
    capsule->set_radius(radius);
    capsule->set_height(height);
    capsule->set_direction(direction);
    return capsule;
  }
  Listener* Listen(GameObject* o, const std::string& label) {
    auto* l = o->AddComponent<Listener>();
    l->journal = &journal;
    l->label = label;
    return l;
  }
  // One frame of exactly one fixed step.
  void Step(int count = 1) {
    // Each pass is its own frame, so Step(3) is three short frames, not one long one.
    for (int i = 0; i < count; ++i)
      app.Step(FrameTime::FixedDeltaTime);
  }
  // Keeps order and duplicates, so a test can check the order of a query's results; the pointers
  // must not be null.
  std::vector<std::string> Names(const std::vector<Collider*>& colliders) {
    std::vector<std::string> names;
    for (Collider* c : colliders)
      names.push_back(c->gameObject().name());
    return names;
  }

  // The app's options are built from this directory, so it must be declared before the app and is
  // destroyed after it.
  TempDir dir;
  Journal journal;  // outlives the device, whose teardown still tells listeners
  App app{TestOptions(dir)};
};

}  // namespace egress::physics::testing
