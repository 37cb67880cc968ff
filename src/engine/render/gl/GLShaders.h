// GLSL 3.30 sources of the OpenGL backend.
#pragma once

namespace engine {

// The mesh shader's sources without their #version line: the backend puts
// it first, then the variant's defines (LIT, POINT_LIGHTS, FOG, TEXTURED).
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  // Exact for rotations and uniform scale, close enough for mild stretching.
  vNormal = mat3(model) * aNormal;
  vColor = aColor;
  vUv = aUv;
  gl_Position = uViewProj * world;
}
)";

// Lighting, emission and fog are applied in that order, so emission is not dimmed by dark
// surroundings but still fades with distance; alpha skips all three. POINT_LIGHTS has an effect
// only together with LIT. uSunDir points the way the sunlight travels, hence the minus sign. A
// light of range 10 at distance 5 gives 1 - 0.5 = 0.5, squared to 0.25, so a surface facing it
// gains a quarter of its colour. The 1e-4 floor avoids dividing by zero at the light itself.
// uLightCount must not exceed 8, and the two uFogRange values must differ.
inline constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
uniform vec4 uBase;
uniform float uUseVertexColor;  // 0 or 1
uniform vec3 uEmissive;
uniform float uAdditive;        // 0 or 1
uniform sampler2D uTexture;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform vec3 uCameraPos;
uniform int uLightCount;
uniform vec3 uLightPos[8];
uniform vec3 uLightColor[8];
uniform float uLightRange[8];
out vec4 outColor;
void main() {
  vec4 c = uBase * mix(vec4(1.0), vColor, uUseVertexColor);
#ifdef TEXTURED
  c *= texture(uTexture, vUv);
#endif
  vec3 rgb = c.rgb;
#ifdef LIT
  vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
  vec3 light = uAmbient + uSunColor * max(dot(n, -uSunDir), 0.0);
#ifdef POINT_LIGHTS
  for (int i = 0; i < uLightCount; ++i) {
    vec3 toLight = uLightPos[i] - vWorld;
    float d = length(toLight);
    float fall = clamp(1.0 - d / uLightRange[i], 0.0, 1.0);
    light += uLightColor[i] * (fall * fall * max(dot(n, toLight / max(d, 1e-4)), 0.0));
  }
#endif
  rgb *= light;
#endif
  rgb += uEmissive;
#ifdef FOG
  float d = length(vWorld - uCameraPos);
  float f = clamp((d - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
  // Additive surfaces fade to nothing rather than to the fog colour.
  rgb = mix(rgb, uFogColor * (1.0 - uAdditive), f);
#endif
  outColor = vec4(rgb, c.a);
}
)";

// Positions arrive already in world space, so no model matrix is applied. The outputs vUv and
// vColor must keep the names and types that kTintedTextureFragment reads, or the program won't
// link.
inline constexpr const char* kBillboardVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Billboards and the overlay shade alike: the vertex colour times the texture.
inline constexpr const char* kTintedTextureFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 outColor;
void main() { outColor = vColor * texture(uTexture, vUv); }
)";

// A full-screen triangle; each pixel looks up the gradient along its view ray.
inline constexpr const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: behind everything drawn
}
)";

inline constexpr const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 outColor;
void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCameraPos);
  vec3 c;
  if (dir.y >= 0.0) c = mix(uHorizon, uZenith, pow(clamp(dir.y, 0.0, 1.0), 0.6));
  else c = mix(uHorizon, uGround, clamp(-dir.y * 4.0, 0.0, 1.0));
  outColor = vec4(c, 1.0);
}
)";

// The 3D scene's smaller target stretched over the framebuffer: one
// full-screen triangle, filtered.
inline constexpr const char* kUpscaleVertex = R"(#version 330 core
out vec2 vUv;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Alpha is forced to 1, so whatever blending left in the scene's alpha channel is not passed on.
inline constexpr const char* kUpscaleFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
out vec4 outColor;
void main() { outColor = vec4(texture(uScene, vUv).rgb, 1.0); }
)";

// Maps positions from 0..uSize to clip space: with uSize 800x600, (400, 300) lands at the centre
// and (0, 0) at the bottom left, y growing upwards. Neither part of uSize may be zero.
inline constexpr const char* kOverlayVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uSize;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition / uSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

}  // namespace engine
