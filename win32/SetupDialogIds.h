// The settings dialog's resource and control ids, shared by its resource
// script and its code. The controls carry the form's names.
#pragma once

#define IDD_SETUP 100

#define IDC_Panel0 1000
#define IDC_Label4 1001
#define IDC_Label3 1002
#define IDC_Label5 1003
#define IDC_Label6 1004
#define IDC_Label7 1005
#define IDC_Label8 1006
#define IDC_EdtIntTime 1007
#define IDC_GroupBox1 1008
#define IDC_LblType 1009
#define IDC_RBtnFile 1010
#define IDC_RBtnText 1011
#define IDC_BtnFSel 1012
#define IDC_LBoxFile 1013
#define IDC_BtnFDel 1014
#define IDC_MemoText 1015
#define IDC_BtnFont 1016
#define IDC_BtnBackColor 1017
#define IDC_PnlSamp 1018
#define IDC_EdtTab 1019
#define IDC_CBoxSmooth 1020
#define IDC_EdtStep 1021
#define IDC_ScrollBar1 1022
#define IDC_Panel1 1030
#define IDC_Label9 1031
#define IDC_BtnPlay 1032
#define IDC_BtnStop 1033
#define IDC_LBoxSound 1034
#define IDC_BtnAdd 1035
#define IDC_BtnDel 1036
#define IDC_BtnOK 1040
#define IDC_BtnCancel 1041
#define IDC_BtnHelp 1042
#define IDC_CBoxSound 1043
