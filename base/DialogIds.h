/* The start-up dialog's resource number and control ids, the Win32 dialog resource's own: the
   shell, every backend's dialog, the resource script (res/vesperine.rc) and the web page (filled
   in by the build) take them from here. Plain defines, so the resource compiler reads them too. */
#ifndef VESPERINE_DIALOG_IDS_H
#define VESPERINE_DIALOG_IDS_H

#define IDD_STARTUP 101          /* the dialog resource */
#define IDC_BEGIN_DEMO 1         /* "&BeginDemo", the default button: IDOK */
#define IDC_ABORT_MISSION 1007   /* "&AbortMission" */
#define IDC_WINDOWED_MODE 1010   /* check box "&Windowed Mode" */
#define IDC_NO_SOUND 1011        /* check box "&No Sound" */
#define IDC_640X480 1000         /* radio buttons "&640x480", "&800x600", "&1024x768" */
#define IDC_800X600 1001
#define IDC_1024X768 1003

#endif
