// The order engine systems run in within each step of the frame (lowest
// first), in one place, so the order the modules document holds by
// construction rather than by two numbers that happen to differ.
#pragma once

namespace engine::system_order {

// Reads the devices (through the window's event pump) before anything else.
inline constexpr int kInput = -1000;
// Steps the physics world; draws interpolated poses before animation and IK.
inline constexpr int kPhysics = -50;
// Poses animated figures and runs their IK on the drawn poses, before
// LateUpdate reads them.
inline constexpr int kAnimation = -40;
// Systems with no place of their own (navigation, device services).
inline constexpr int kDefault = 0;
// Feeds touches after input has read them; submits overlays before the
// renderer draws the frame.
inline constexpr int kUi = 90;
// Draws the cameras, then the overlays on top.
inline constexpr int kRender = 100;
// Mixes the frame after the renderer, from the poses the frame was drawn at.
inline constexpr int kAudio = 110;
// Presents what the renderer and the UI drew, then paces the frame.
inline constexpr int kWindow = 1000;

static_assert(kInput < kPhysics && kPhysics < kAnimation && kAnimation < kDefault && kDefault < kUi && kUi < kRender && kRender < kAudio &&
                  kAudio < kWindow,
              "systems run in the documented order");

}  // namespace engine::system_order
