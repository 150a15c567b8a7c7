#pragma once

// Resource and control ids of the updater's window (dialog template 100),
// shared by UpdateDialog.rc and the code.
#define IDD_ZORBITUPDATE_DIALOG 100
#define IDI_ZORBITUPDATE 128
#define IDC_VERSION 1000
#define IDC_PROGRESS 1001
#define IDC_STATUS 1002
#define IDC_VERSION_CAPTION 1003
