/*
 * Plays a burst when a collider tagged EnemyTag enters the barrier's trigger. Effect and sound
 * start at once; after EffectSeconds the renderers go off and the effect returns to the pool.
 * Burst is a routine, so OnTriggerEnter does not wait for it.
 */
#include "enemies/TriggerExplosionOnCollision.h"

#include "platform/audio/AudioSystem.h"
#include "platform/audio/SoundNames.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/pool/ObjectPool.h"
#include "platform/render/Renderer.h"

namespace egress::enemies {

void TriggerExplosionOnCollision::OnTriggerEnter(physics::Collider& other) {
  if (other.gameObject().CompareTag(EnemyTag)) StartRoutine(Burst());
}

Routine TriggerExplosionOnCollision::Burst() {
  ++bursts_;
  log().Info("barrier '" + gameObject().name() + "' bursts");
  const Vector3 at = transform().position();
  // Held as a Ref because the effect may be gone after the wait; it also stays empty when woodFX
  // names no template.
  Ref<GameObject> effect;
  if (!woodFX.empty()) effect = app().Service<ObjectPool>().Spawn(woodFX, at);
  if (!damageSound.empty()) app().Service<AudioSystem>().PlaySoundGroup(damageSound, at);
  co_await WaitSeconds{EffectSeconds};
  // Children are included, so a barrier built of several parts vanishes whole.
  for (Renderer* r : gameObject().GetComponentsInChildren<Renderer>())
    r->set_enabled(false);
  if (GameObject* e = effect.Get()) app().Service<ObjectPool>().Despawn(e);
}

EGRESS_REGISTER_COMPONENT(TriggerExplosionOnCollision) {
  fields.Field("damageSound", &TriggerExplosionOnCollision::damageSound, SoundGroupName)
      .Field("woodFX", &TriggerExplosionOnCollision::woodFX);
}

}  // namespace egress::enemies
