#include "client/WorldRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace egress::client {

namespace {

const char* VertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aRow0;
layout(location = 3) in vec4 aRow1;
layout(location = 4) in vec4 aRow2;
layout(location = 5) in vec4 aColor;
layout(location = 6) in vec4 aEmission;
layout(location = 7) in vec4 aLights;
uniform mat4 uViewProjection;
uniform mat4 uShadowViewProjection;
out vec3 vWorld;
out vec4 vShadow;
// A face is flat and a box has one material: these stay as the first vertex gives them,
// which spares the software rasteriser their interpolation.
flat out vec3 vNormal;
flat out vec4 vColor;
flat out vec3 vEmission;
flat out ivec4 vLights;
void main() {
  vLights = ivec4(aLights);
  mat4 model = transpose(mat4(aRow0, aRow1, aRow2, vec4(0, 0, 0, 1)));
  vec4 world = model * vec4(aPosition, 1.0);
  // The box is not sheared: a face's normal is its axis, whatever the scale.
  mat3 axes = mat3(model);
  vNormal = aNormal.x * normalize(axes[0]) + aNormal.y * normalize(axes[1]) +
            aNormal.z * normalize(axes[2]);
  vWorld = world.xyz;
  vShadow = uShadowViewProjection * world;
  vColor = aColor;
  vEmission = aEmission.rgb;
  gl_Position = uViewProjection * world;
}
)";

// Every pixel of the screen runs this on the CPU under a software renderer, which works
// through both sides of every branch a pixel may take: so the shadow map is read once a
// pixel and only by the build with SHADOWS (drawn for the boxes its lamp reaches), the
// lamps' constants are prepared on the CPU (1 / range squared, 1 / the cone's soft
// width), the distance comes from one inverse square root, and a lamp out of reach, behind
// the face or outside its cone adds nothing by its own factors rather than by a branch.
const char* FragmentShader = R"(
const int MaxLights = 16;
in vec3 vWorld;
flat in vec3 vNormal;
flat in vec4 vColor;
flat in vec3 vEmission;
flat in ivec4 vLights;  // the lamps of this box, -1 for none
uniform vec3 uEye;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform float uFogScale;                  // -density^2 / ln 2: the fog is exp2(d^2 * it)
uniform vec4 uLightPosition[MaxLights];   // xyz, 1 / range^2
uniform vec4 uLightColor[MaxLights];      // rgb times intensity
uniform vec4 uLightDirection[MaxLights];  // xyz, cos of the cone's edge (0 0 0 -1: point)
uniform float uLightSoftness[MaxLights];  // 1 / (cos of the full-strength part - edge), 1
out vec4 fragColor;
#ifdef SHADOWS
in vec4 vShadow;
uniform int uShadowLight;  // the lamp of the shadow map
uniform sampler2DShadow uShadowMap;
// How much of the shadow map's lamp reaches this pixel (the comparison is filtered
// between the four nearest texels; the map has one level, so none is chosen).
float Lit() {
  if (vShadow.w <= 0.0) return 1.0;
  vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
  if (p.z >= 1.0 || any(lessThan(p.xy, vec2(0.0))) || any(greaterThan(p.xy, vec2(1.0))))
    return 1.0;
  return textureLod(uShadowMap, p, 0.0);
}
#endif
void main() {
#ifdef SHADOWS
  float shade = Lit();
#endif
  vec3 light = uAmbient;
  for (int k = 0; k < 4; ++k) {
    int i = vLights[k];
    if (i < 0) break;
    vec4 at = uLightPosition[i], cone = uLightDirection[i];
    vec3 toLight = at.xyz - vWorld;
    float d2 = dot(toLight, toLight);
    float inverse = inversesqrt(max(d2, 1e-8));
    float x2 = d2 * at.w;
    float fade = max(1.0 - x2, 0.0);
    // A point lamp's cone is everywhere (direction 0, edge -1, softness 1).
    float t = clamp((-dot(toLight, cone.xyz) * inverse - cone.w) * uLightSoftness[i], 0.0, 1.0);
    float lit = max(dot(vNormal, toLight), 0.0) * inverse * fade * fade / (1.0 + 25.0 * x2) *
                (t * t * (3.0 - 2.0 * t));
#ifdef SHADOWS
    if (i == uShadowLight) lit *= shade;
#endif
    light += uLightColor[i].rgb * lit;
  }
  // Bright lamps close by roll off instead of clipping to white: 1 - e^(-1.4 x).
  vec3 colour = 1.0 - exp2((vColor.rgb * light + vEmission) * -2.0197731);
  vec3 eyeTo = vWorld - uEye;
  float fog = exp2(dot(eyeTo, eyeTo) * uFogScale);
  fragColor = vec4(mix(uFogColor, colour, fog), vColor.a);
}
)";

std::string LitFragmentShader(bool shadows) {
  return std::string("#version 330 core\n") + (shadows ? "#define SHADOWS\n" : "") + FragmentShader;
}

// Outlines: the colour as it is.
const char* FlatFragmentShader = R"(#version 330 core
flat in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor.rgb, 1.0); }
)";

// The shadow map keeps depth only.
const char* DepthFragmentShader = R"(#version 330 core
void main() {}
)";

// Enough for a lamp's cone a few metres wide; a software renderer pays for every texel.
constexpr int ShadowMapSize = 512;

// The unit cube: 36 vertices of position and normal, counter-clockwise seen from outside
// in a right-handed frame.
void CubeVertices(std::vector<float>& out) {
  const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& n : faces) {
    // Two axes across the face, so that u x v = n.
    float u[3], v[3];
    if (n[0] != 0) {
      u[0] = 0, u[1] = n[0], u[2] = 0;
      v[0] = 0, v[1] = 0, v[2] = 1;
    } else if (n[1] != 0) {
      u[0] = 0, u[1] = 0, u[2] = n[1];
      v[0] = 1, v[1] = 0, v[2] = 0;
    } else {
      u[0] = n[2], u[1] = 0, u[2] = 0;
      v[0] = 0, v[1] = 1, v[2] = 0;
    }
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
      for (int k = 0; k < 3; ++k)
        out.push_back(0.5f * n[k] + 0.5f * c[0] * u[k] + 0.5f * c[1] * v[k]);
      for (int k = 0; k < 3; ++k)
        out.push_back(n[k]);
    }
  }
}

}  // namespace

WorldRenderer::~WorldRenderer() {
  if (shadowFramebuffer_) glDeleteFramebuffers(1, &shadowFramebuffer_);
  if (shadowMap_) glDeleteTextures(1, &shadowMap_);
  if (instances_) glDeleteBuffers(1, &instances_);
  if (cube_) glDeleteBuffers(1, &cube_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool WorldRenderer::Init(std::string& error) {
  if (!lit_.Build(VertexShader, LitFragmentShader(false).c_str(), error) ||
      !litShadowed_.Build(VertexShader, LitFragmentShader(true).c_str(), error) ||
      !flat_.Build(VertexShader, FlatFragmentShader, error) ||
      !depth_.Build(VertexShader, DepthFragmentShader, error))
    return false;
  if (!InitShadowMap(error)) return false;
  std::vector<float> cube;
  CubeVertices(cube);
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &cube_);
  glBindBuffer(GL_ARRAY_BUFFER, cube_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(cube.size() * sizeof(float)), cube.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                        reinterpret_cast<void*>(3 * sizeof(float)));
  glGenBuffers(1, &instances_);
  glBindBuffer(GL_ARRAY_BUFFER, instances_);
  for (GLuint i = 0; i < 6; ++i) {
    glEnableVertexAttribArray(2 + i);
    glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(BoxInstance),
                          reinterpret_cast<void*>(i * 4 * sizeof(float)));
    glVertexAttribDivisor(2 + i, 1);
  }
  glBindVertexArray(0);
  return true;
}

// A depth texture compared on reading (filtered between texels); outside it, lit.
bool WorldRenderer::InitShadowMap(std::string& error) {
  glGenTextures(1, &shadowMap_);
  glBindTexture(GL_TEXTURE_2D, shadowMap_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, ShadowMapSize, ShadowMapSize, 0,
               GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFramebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (!complete) error = "the shadow map's framebuffer is not complete";
  return complete;
}

// The opaque boxes as the shadow light sees them, depth only, pushed back a little so
// that a lit face does not shadow itself.
void WorldRenderer::DrawShadowMap(const WorldScene& scene) {
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
  glViewport(0, 0, ShadowMapSize, ShadowMapSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  depth_.Use();
  glUniformMatrix4fv(depth_.Uniform("uViewProjection"), 1, GL_FALSE,
                     scene.shadowViewProjection().data());
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(vao_);
  DrawBoxes(scene.opaque());
  glBindVertexArray(0);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// What both builds of the lit program read in a frame: the view, the dark, the lamps and
// the shadow map.
void WorldRenderer::SetFrame(const GlProgram& program, const WorldScene& scene) {
  program.Use();
  glUniformMatrix4fv(program.Uniform("uViewProjection"), 1, GL_FALSE,
                     scene.viewProjection().data());
  const Vector3 eye = scene.eye();
  glUniform3f(program.Uniform("uEye"), eye.x, eye.y, eye.z);
  const Color a = scene.ambient(), fog = scene.fogColor();
  glUniform3f(program.Uniform("uAmbient"), a.r, a.g, a.b);
  glUniform3f(program.Uniform("uFogColor"), fog.r, fog.g, fog.b);
  constexpr float Log2e = 1.44269504f;
  glUniform1f(program.Uniform("uFogScale"),
              -WorldScene::FogDensity * WorldScene::FogDensity * Log2e);
  glUniform1i(program.Uniform("uShadowLight"), scene.shadowLight());
  glUniformMatrix4fv(program.Uniform("uShadowViewProjection"), 1, GL_FALSE,
                     scene.shadowViewProjection().data());
  glUniform1i(program.Uniform("uShadowMap"), 1);
  float position[WorldScene::MaxLights * 4] = {}, colour[WorldScene::MaxLights * 4] = {};
  float direction[WorldScene::MaxLights * 4] = {}, softness[WorldScene::MaxLights] = {};
  const auto& lights = scene.lights();
  for (size_t i = 0; i < lights.size(); ++i) {
    const LightInstance& l = lights[i];
    const float reach = std::max(l.range, 1e-3f);
    const float p[4] = {l.position.x, l.position.y, l.position.z, 1 / (reach * reach)};
    const float c[4] = {l.color.r, l.color.g, l.color.b, 1};
    const bool spot = l.cosOuter >= -1;
    const float d[4] = {spot ? l.direction.x : 0, spot ? l.direction.y : 0,
                        spot ? l.direction.z : 0, spot ? l.cosOuter : -1};
    std::copy(p, p + 4, position + i * 4);
    std::copy(c, c + 4, colour + i * 4);
    std::copy(d, d + 4, direction + i * 4);
    softness[i] = spot ? 1 / std::max(1e-4f, l.cosInner - l.cosOuter) : 1;
  }
  const auto n = static_cast<GLsizei>(WorldScene::MaxLights);
  glUniform4fv(program.Uniform("uLightPosition"), n, position);
  glUniform4fv(program.Uniform("uLightColor"), n, colour);
  glUniform4fv(program.Uniform("uLightDirection"), n, direction);
  glUniform1fv(program.Uniform("uLightSoftness"), n, softness);
}

void WorldRenderer::DrawBoxes(const std::vector<BoxInstance>& boxes) {
  if (boxes.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, instances_);
  const size_t bytes = boxes.size() * sizeof(BoxInstance);
  if (bytes > capacity_) {
    capacity_ = bytes * 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), boxes.data());
  glDrawArraysInstanced(GL_TRIANGLES, 0, 36, static_cast<GLsizei>(boxes.size()));
}

// The opaque boxes the shadow map's lamp lights, apart from the others (each part keeps
// its nearest-first order).
void WorldRenderer::SplitByShadow(const WorldScene& scene) {
  shadowed_.clear();
  unshadowed_.clear();
  const auto lamp = static_cast<float>(scene.shadowLight());
  for (const BoxInstance& box : scene.opaque()) {
    const bool reached =
        std::find(box.lights, box.lights + LightsPerBox, lamp) != box.lights + LightsPerBox;
    (reached ? shadowed_ : unshadowed_).push_back(box);
  }
}

void WorldRenderer::Draw(const WorldScene& scene) {
  const Color fog = scene.fogColor();
  glClearColor(fog.r, fog.g, fog.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!scene.hasCamera()) return;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  const bool shadows = scene.shadowLight() >= 0;
  if (shadows) DrawShadowMap(scene);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // The world's frame is left-handed: seen through the view, outward faces turn clockwise.
  glFrontFace(GL_CW);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowMap_);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  glDisable(GL_BLEND);
  if (shadows) {
    SplitByShadow(scene);
    SetFrame(litShadowed_, scene);
    DrawBoxes(shadowed_);
    SetFrame(lit_, scene);
    DrawBoxes(unshadowed_);
  } else {
    SetFrame(lit_, scene);
    DrawBoxes(scene.opaque());
  }
  // Outlines: the back faces of grown boxes show as a rim around the front ones.
  flat_.Use();
  glUniformMatrix4fv(flat_.Uniform("uViewProjection"), 1, GL_FALSE, scene.viewProjection().data());
  glCullFace(GL_FRONT);
  DrawBoxes(scene.outlines());
  glCullFace(GL_BACK);
  (shadows ? litShadowed_ : lit_).Use();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  DrawBoxes(scene.transparent());
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
}

}  // namespace egress::client
