// AdjustAtMinDistance: keeps one side of its widget at least a margin away
// from another widget, so screens that re-lay themselves out at other aspect
// ratios do not overlap; once the widget has grown past its creation size the
// original anchor comes back.
#pragma once

#include "engine/core/Component.h"

namespace engine {
class Transform;
class Widget;
}  // namespace engine

class AdjustAtMinDistance : public engine::Component {
 public:
  enum class Sides { Left = 0, Right = 1, Top = 2, Bottom = 3 };
  enum class RunOn { Create = 0, Start = 1, Enable = 2, Update = 3 };

  engine::Widget* TargetWidget = nullptr;
  float MarginDistance = 0.0f;
  Sides SelfSideToAdjust = Sides::Left;
  RunOn SelectedRunOn = RunOn::Create;
  engine::Widget* SelfWidget = nullptr;
  // The chosen side's anchor as it was at creation.
  engine::Transform* InitialAnchorTransform = nullptr;
  float InitialAnchorRelative = 0.0f;
  float InitialAnchorAbsolute = 0.0f;
  int InitialWidth = 0;
  int InitialHeight = 0;

  void UpdateDistance();

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void Update() override;
  unsigned Phases() const override { return kUpdate; }

 private:
  engine::Widget* initialAnchorWidget_ = nullptr;  // the recorded anchor's target widget
  bool recorded_ = false;
};
