// Resource ids of the framework's test program (fw_test.rc and the tests).
#pragma once

#define IDD_THREE_TEXTS 100
#define IDC_HOST 1001
#define IDC_USER 1002
#define IDC_NOTE 1003

#define IDS_OPEN 200    // a command's status text and tooltip
#define IDS_BUTTON 201  // the tooltip of a child control id
#define ID_OPEN 300
#define ID_SAVE 301
#define ID_PRINT 302
#define ID_REFRESH 303
#define IDR_ACCEL 140
