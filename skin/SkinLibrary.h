#pragma once

class QWidget;

namespace zorbit::skin {

// The skin library's five calls, in the roles the client gives them. None
// reports a result: a skin that cannot be loaded leaves a plain frame.
void SkinInitialize(const char* skinName, int reserved1, int reserved2);
// Loads a skin file; a missing or damaged one leaves the plain look.
void SkinLoadFile(const char* skinFilePath);
// Chooses the skin object whose colours dialogs shown from now on take.
void SkinSetDialogSkin(const char* objectName);
// Takes the window's own frame away and draws the skin's frame around it,
// keeping the window's inner size.
void SkinApplyToWindow(QWidget* window, const char* skinName);
void SkinShutdown();

}  // namespace zorbit::skin
