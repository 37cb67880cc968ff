#include "controls/DisplayCameraTimeInfo.h"

void DisplayCameraTimeInfo::Awake() {}
void DisplayCameraTimeInfo::Update() {}
