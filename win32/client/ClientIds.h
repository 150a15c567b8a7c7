#pragma once

// Resource, control and command ids of the client's window, menus and
// About box, shared by Client.rc and the code.
#define IDI_ZORBIT 128
#define IDI_ZORBIT_TRAY 341
#define IDR_TRAY_MENU 315
#define IDR_MAIN_MENU 327
#define IDD_ABOUTBOX 325
#define IDB_ABOUT 329
#define IDC_BROWSER 1000
#define IDC_ABOUT_PICTURE 1001
#define ID_SKIN_MENU 5003
#define ID_MENU_COMPANY 32777
#define ID_MENU_UPDATE 32780
#define ID_TRAY_OPEN 32785
#define ID_TRAY_EXIT 32786
#define ID_MENU_AUTOSTART 32788
#define ID_APP_ABOUT 57664
