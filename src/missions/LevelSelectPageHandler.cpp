#include "missions/LevelSelectPageHandler.h"

void LevelSelectPageHandler::OnEnable() {}
void LevelSelectPageHandler::OnDisable() {}
void LevelSelectPageHandler::JumpToPage(int ModeID, int PageID, bool SlideIntoPlace) {}
void LevelSelectPageHandler::NextPage() {}
void LevelSelectPageHandler::PrevPage() {}
void LevelSelectPageHandler::OnPageCentering(engine::GameObject* CenteredPage) {}
void LevelSelectPageHandler::OnPageCenteringStarted() {}
void LevelSelectPageHandler::OnPageCenteringFinished() {}
