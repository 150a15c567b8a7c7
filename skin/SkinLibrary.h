#pragma once

class QWidget;

// The skin library's five calls, in the roles the client gives them.
void SkinInitialize(const char* skinName, int reserved1, int reserved2);
void SkinLoadFile(const char* skinFilePath);
void SkinSetDialogSkin(const char* objectName);
void SkinApplyToWindow(QWidget* window, const char* skinName);
void SkinShutdown();
