#include "SkinLibrary.h"

// Stand-in until the skin library lands: every window keeps its plain frame.
void SkinInitialize(const char*, int, int) {}
void SkinLoadFile(const char*) {}
void SkinSetDialogSkin(const char*) {}
void SkinApplyToWindow(QWidget*, const char*) {}
void SkinShutdown() {}
