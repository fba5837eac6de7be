// The toolkit's built-in name table. Made by tools/gen_names.py from
// ts_names.txt; do not edit by hand.
// clang-format off
#pragma once

#include <cstddef>

inline constexpr std::size_t kTsBuiltinNameCount = 781;

// A NUL, every name followed by its NUL, then a closing NUL.
inline constexpr char kTsNameBlock[] =
    "\0"
    "AcceleratorString\0"
    "acceleratorString\0"
    "AccessMode\0"
    "accessMode\0"
    "Action\0"
    "action\0"
    "ActivateCallback\0"
    "activateCallback\0"
    "Anchor\0"
    "anchor\0"
    "AppendMode\0"
    "appendMode\0"
    "ArmCallback\0"
    "armCallback\0"
    "AllowMultiSelection\0"
    "allowMultiSelection\0"
    "AllowShellResize\0"
    "allowShellResize\0"
    "AppName\0"
    "appName\0"
    "Argc\0"
    "argc\0"
    "Argv\0"
    "argv\0"
    "AncestorSensitive\0"
    "ancestorSensitive\0"
    "ArrowCursor\0"
    "arrowCursor\0"
    "BusySaving\0"
    "busySaving\0"
    "Attr\0"
    "attr\0"
    "Background\0"
    "background\0"
    "BackgroundColor\0"
    "backgroundColor\0"
    "BackgroundMode\0"
    "backgroundMode\0"
    "BackgroundPixmap\0"
    "backgroundPixmap\0"
    "BackgroundStyle\0"
    "backgroundStyle\0"
    "BackgroundUse\0"
    "backgroundUse\0"
    "BaseHeight\0"
    "baseHeight\0"
    "BaseWidth\0"
    "baseWidth\0"
    "BinaryMode\0"
    "binaryMode\0"
    "Black\0"
    "black\0"
    "BlockMode\0"
    "blockMode\0"
    "Blue\0"
    "blue\0"
    "Boolean\0"
    "BorderColor\0"
    "borderColor\0"
    "BorderWidth\0"
    "borderWidth\0"
    "BottomShadowColor\0"
    "bottomShadowColor\0"
    "BottomShadowPixmap\0"
    "bottomShadowPixmap\0"
    "BottomTitle\0"
    "bottomTitle\0"
    "BoxWidth\0"
    "boxWidth\0"
    "BoxIsChecked\0"
    "boxIsChecked\0"
    "BoxHeight\0"
    "boxHeight\0"
    "ButtonState\0"
    "buttonState\0"
    "Button\0"
    "button\0"
    "ButtonNames\0"
    "buttonNames\0"
    "Buttons\0"
    "buttons\0"
    "Callback\0"
    "callback\0"
    "ChangeFocusCallback\0"
    "changeFocusCallback\0"
    "Cardinal\0"
    "Char\0"
    "CheckMarkOffPixmap\0"
    "checkMarkOffPixmap\0"
    "CheckMarkOnPixmap\0"
    "checkMarkOnPixmap\0"
    "children\0"
    "ChildXPos\0"
    "childXPos\0"
    "ChildYPos\0"
    "childYPos\0"
    "ClassId\0"
    "classId\0"
    "ClipDataType\0"
    "clipDataType\0"
    "Close\0"
    "close\0"
    "closeCallback\0"
    "CmdStateList\0"
    "cmdStateList\0"
    "ColHeader\0"
    "colHeader\0"
    "Color\0"
    "ColorTable\0"
    "colorTable\0"
    "Column\0"
    "column\0"
    "Columns\0"
    "columns\0"
    "ColWidth\0"
    "colWidth\0"
    "CommandLine\0"
    "commandLine\0"
    "CommandList\0"
    "commandList\0"
    "CommandStrings\0"
    "commandStrings\0"
    "Company\0"
    "company\0"
    "Context\0"
    "context\0"
    "Control\0"
    "control\0"
    "ConvertSoftReturn\0"
    "convertSoftReturn\0"
    "CornerOffset\0"
    "cornerOffset\0"
    "CreateMode\0"
    "createMode\0"
    "CreatePopupChildProc\0"
    "createPopupChildProc\0"
    "CurBg\0"
    "curBg\0"
    "CurColumn\0"
    "curColumn\0"
    "Cursor\0"
    "CursorPosition\0"
    "cursorPosition\0"
    "CursorShape\0"
    "cursorShape\0"
    "CurRow\0"
    "curRow\0"
    "Cyan\0"
    "cyan\0"
    "Data\0"
    "data\0"
    "DateTimeFormat\0"
    "dateTimeFormat\0"
    "DateTimeOptions\0"
    "dateTimeOptions\0"
    "DateTimeStyle\0"
    "dateTimeStyle\0"
    "DbFieldType\0"
    "dbFieldType\0"
    "DbFieldValue\0"
    "dbFieldValue\0"
    "DefaultButton\0"
    "defaultButton\0"
    "DefaultFileExtension\0"
    "defaultFileExtension\0"
    "DestroyCallback\0"
    "destroyCallback\0"
    "Dialog\0"
    "dialog\0"
    "DialogTitle\0"
    "dialogTitle\0"
    "DialogType\0"
    "dialogType\0"
    "Directory\0"
    "directory\0"
    "DisarmCallback\0"
    "disarmCallback\0"
    "Dimension\0"
    "DllName\0"
    "dllName\0"
    "Dockable\0"
    "dockable\0"
    "DocName\0"
    "docName\0"
    "DragNames\0"
    "dragNames\0"
    "DrawMode\0"
    "drawMode\0"
    "EditMode\0"
    "editMode\0"
    "Editable\0"
    "editable\0"
    "Elevation\0"
    "elevation\0"
    "Enabled\0"
    "enabled\0"
    "Enum\0"
    "enum\0"
    "EnumArray\0"
    "enumArray\0"
    "Error\0"
    "error\0"
    "EventReasonMask\0"
    "eventReasonMask\0"
    "ExitCode\0"
    "exitCode\0"
    "ExtendedEvents\0"
    "extendedEvents\0"
    "ExtEventCallback\0"
    "extEventCallback\0"
    "ExtraData\0"
    "extraData\0"
    "FieldColumn\0"
    "fieldColumn\0"
    "FieldColumns\0"
    "fieldColumns\0"
    "FieldData\0"
    "fieldData\0"
    "FieldRow\0"
    "fieldRow\0"
    "FieldRows\0"
    "fieldRows\0"
    "FileCount\0"
    "fileCount\0"
    "FileFilter\0"
    "fileFilter\0"
    "FileIndex\0"
    "fileIndex\0"
    "FileName\0"
    "fileName\0"
    "FileNameArray\0"
    "fileNameArray\0"
    "fileFilterIndex\0"
    "FileFilterIndex\0"
    "Filter\0"
    "filter\0"
    "FixedDimension\0"
    "fixedDimension\0"
    "FixedHeight\0"
    "fixedHeight\0"
    "FixedWidth\0"
    "fixedWidth\0"
    "Flags\0"
    "flags\0"
    "FocusColor\0"
    "focusColor\0"
    "FocusIn\0"
    "focusIn\0"
    "FocusOut\0"
    "focusOut\0"
    "FontHeight\0"
    "fontHeight\0"
    "fontHeight80\0"
    "fontHeight132\0"
    "FontItalic\0"
    "fontItalic80\0"
    "fontItalic132\0"
    "FontName\0"
    "fontName80\0"
    "fontName132\0"
    "FontSet\0"
    "fontSet\0"
    "fontSet80\0"
    "fontSet132\0"
    "FontWeight\0"
    "fontWeight80\0"
    "fontWeight132\0"
    "FontWidth\0"
    "fontWidth\0"
    "fontWidth80\0"
    "fontWidth132\0"
    "Foreground\0"
    "foreground\0"
    "ForegroundColor\0"
    "foregroundColor\0"
    "ForegroundUse\0"
    "foregroundUse\0"
    "Format\0"
    "format\0"
    "FreezeColumns\0"
    "freezeColumns\0"
    "Function\0"
    "FunctionCall\0"
    "functionCall\0"
    "FunctionCallVoid\0"
    "functionCallVoid\0"
    "Geometry\0"
    "geometry\0"
    "GetObjectCallback\0"
    "getObjectCallback\0"
    "GraphData\0"
    "graphData\0"
    "GraphTitle\0"
    "graphTitle\0"
    "GraphStyle\0"
    "graphStyle\0"
    "GraphType\0"
    "graphType\0"
    "Gravity\0"
    "gravity\0"
    "Gray\0"
    "gray\0"
    "Green\0"
    "green\0"
    "GridColor\0"
    "gridColor\0"
    "GridEnableSelection\0"
    "gridEnableSelection\0"
    "GridFooter\0"
    "gridFooter\0"
    "GridHeight\0"
    "gridHeight\0"
    "GridLineStyle\0"
    "gridLineStyle\0"
    "GridSetState\0"
    "gridSetState\0"
    "GridStyle\0"
    "gridStyle\0"
    "GridType\0"
    "gridType\0"
    "GridWidth\0"
    "gridWidth\0"
    "GridX\0"
    "gridX\0"
    "GridY\0"
    "gridY\0"
    "HasHorizontalScrollbar\0"
    "hasHorizontalScrollbar\0"
    "HasVerticalScrollbar\0"
    "hasVerticalScrollbar\0"
    "Height\0"
    "height\0"
    "HeightInc\0"
    "heightInc\0"
    "HelpButton\0"
    "helpButton\0"
    "HelpEvent\0"
    "helpEvent\0"
    "HelpType\0"
    "helpType\0"
    "HorizontalIncrement\0"
    "horizontalIncrement\0"
    "HorizontalPageIncrement\0"
    "horizontalPageIncrement\0"
    "Hspace\0"
    "hspace\0"
    "Ic\0"
    "ic\0"
    "Iconic\0"
    "iconic\0"
    "IconName\0"
    "iconName\0"
    "Image\0"
    "image\0"
    "ImageList\0"
    "imageList\0"
    "Immediate\0"
    "Increment\0"
    "increment\0"
    "IndexBased\0"
    "indexBased\0"
    "InitialDelay\0"
    "initialDelay\0"
    "inLineWith\0"
    "InLineWith\0"
    "input\0"
    "Input\0"
    "InsensitiveForeground\0"
    "insensitiveForeground\0"
    "InsensitiveImage\0"
    "insensitiveImage\0"
    "InsertBefore\0"
    "insertBefore\0"
    "InsertCursor\0"
    "insertCursor\0"
    "InsertPosition\0"
    "insertPosition\0"
    "InsideParent\0"
    "insideParent\0"
    "Int\0"
    "Interrupt\0"
    "interrupt\0"
    "InvertImage\0"
    "invertImage\0"
    "IsPassword\0"
    "isPassword\0"
    "IsRadioButton\0"
    "isRadioButton\0"
    "ItemCount\0"
    "itemCount\0"
    "ItemId\0"
    "ItemPosition\0"
    "itemPosition\0"
    "Justification\0"
    "justification\0"
    "KeypressEvent\0"
    "keypressEvent\0"
    "Label\0"
    "label\0"
    "LabelEvery\0"
    "labelEvery\0"
    "Labels\0"
    "labels\0"
    "LabelStyle\0"
    "labelStyle\0"
    "LabelText\0"
    "labelText\0"
    "LeftBitmap\0"
    "leftBitmap\0"
    "LeftTitle\0"
    "leftTitle\0"
    "LeftTitleStyle\0"
    "leftTitleStyle\0"
    "LegendPos\0"
    "legendPos\0"
    "LegendSize\0"
    "legendSize\0"
    "LegendStyle\0"
    "legendStyle\0"
    "LegendText\0"
    "legendText\0"
    "Length\0"
    "length\0"
    "HighlightSelection\0"
    "highlightSelection\0"
    "LineStyle\0"
    "LineHeight\0"
    "lineHeight\0"
    "LineStats\0"
    "lineStats\0"
    "Long\0"
    "LongArray\0"
    "LoseSelectionCallback\0"
    "loseSelectionCallback\0"
    "Magenta\0"
    "magenta\0"
    "MappedWhenManaged\0"
    "mappedWhenManaged\0"
    "MarginBottom\0"
    "marginBottom\0"
    "MarginLeft\0"
    "marginLeft\0"
    "MarginRight\0"
    "marginRight\0"
    "MarginTop\0"
    "marginTop\0"
    "MaxColumns\0"
    "maxColumns\0"
    "MaxHeight\0"
    "maxHeight\0"
    "Maximum\0"
    "maximum\0"
    "MaxLength\0"
    "maxLength\0"
    "MaxRows\0"
    "maxRows\0"
    "MaxWidth\0"
    "maxWidth\0"
    "MaxWindowSize\0"
    "maxWindowSize\0"
    "Menu\0"
    "menu\0"
    "MenuData\0"
    "menuData\0"
    "MenuId\0"
    "menuId\0"
    "MinColumns\0"
    "minColumns\0"
    "MinHeight\0"
    "minHeight\0"
    "Minimum\0"
    "minimum\0"
    "MinRows\0"
    "minRows\0"
    "MinWidth\0"
    "minWidth\0"
    "MinWindowSize\0"
    "minWindowSize\0"
    "Mirror\0"
    "mirror\0"
    "Mnemonic\0"
    "mnemonic\0"
    "Modal\0"
    "modal\0"
    "Mode\0"
    "mode\0"
    "Modified\0"
    "modified\0"
    "MoveFocus\0"
    "moveFocus\0"
    "MultiInstance\0"
    "multiInstance\0"
    "MultiLine\0"
    "multiLine\0"
    "Name\0"
    "name\0"
    "NativeData\0"
    "nativeData\0"
    "NumChildren\0"
    "numChildren\0"
    "NumColumns\0"
    "numColumns\0"
    "NumPoints\0"
    "numPoints\0"
    "NumRows\0"
    "numRows\0"
    "NumSets\0"
    "numSets\0"
    "Object\0"
    "object\0"
    "ObjectList\0"
    "objectList\0"
    "ObjectName\0"
    "objectName\0"
    "Offset\0"
    "offset\0"
    "OleNotify\0"
    "oleNotify\0"
    "Orientation\0"
    "orientation\0"
    "OverrideRedirect\0"
    "overrideRedirect\0"
    "OverwriteCursor\0"
    "overwriteCursor\0"
    "Packing\0"
    "packing\0"
    "PageIncrement\0"
    "pageIncrement\0"
    "PageMode\0"
    "pageMode\0"
    "PasswordField\0"
    "passwordField\0"
    "Perspective\0"
    "perspective\0"
    "Pixmap\0"
    "pixmap\0"
    "PixmapHeight\0"
    "pixmapHeight\0"
    "PixmapWidth\0"
    "pixmapWidth\0"
    "Pointer\0"
    "PointerArray\0"
    "PopdownCallback\0"
    "popdownCallback\0"
    "PopupCallback\0"
    "popupCallback\0"
    "PopupChild\0"
    "popupChild\0"
    "Position\0"
    "PositionCallback\0"
    "positionCallback\0"
    "Positioning\0"
    "positioning\0"
    "PressCallback\0"
    "pressCallback\0"
    "Process\0"
    "process\0"
    "ProgId\0"
    "progId\0"
    "Protocol\0"
    "protocol\0"
    "Query\0"
    "query\0"
    "Range\0"
    "range\0"
    "ReadOnly\0"
    "ReadSize\0"
    "readSize\0"
    "Reason\0"
    "reason\0"
    "Red\0"
    "red\0"
    "RefCommand\0"
    "refCommand\0"
    "ReleaseCallback\0"
    "releaseCallback\0"
    "RepeatDelay\0"
    "repeatDelay\0"
    "ReserveHorizontalScrollbarArea\0"
    "reserveHorizontalScrollbarArea\0"
    "ReserveVerticalScrollbarArea\0"
    "reserveVerticalScrollbarArea\0"
    "Resizeable\0"
    "resizeable\0"
    "ResizeCallback\0"
    "resizeCallback\0"
    "ResizePolicy\0"
    "resizePolicy\0"
    "RestrictedSelect\0"
    "restrictedSelect\0"
    "ReturnCall\0"
    "returnCall\0"
    "ReturnString\0"
    "returnString\0"
    "RightTitle\0"
    "rightTitle\0"
    "RightTitleStyle\0"
    "rightTitleStyle\0"
    "RightToLeft\0"
    "rightToLeft\0"
    "Rotation\0"
    "rotation\0"
    "Row\0"
    "row\0"
    "RowHeader\0"
    "rowHeader\0"
    "RowHeight\0"
    "rowHeight\0"
    "Rows\0"
    "rows\0"
    "SaveUnder\0"
    "saveUnder\0"
    "Scrollbar\0"
    "scrollbar\0"
    "ScrollbarCallback\0"
    "scrollbarCallback\0"
    "ScrollbarPlacement\0"
    "scrollbarPlacement\0"
    "Selected\0"
    "selected\0"
    "SelectedId\0"
    "selectedId\0"
    "SelectionArray\0"
    "selectionArray\0"
    "SelectCallback\0"
    "selectCallback\0"
    "SelectionCallback\0"
    "selectionCallback\0"
    "SelectionCount\0"
    "selectionCount\0"
    "Sensitive\0"
    "sensitive\0"
    "Session\0"
    "session\0"
    "SetFocusCallback\0"
    "setFocusCallback\0"
    "ShadowThickness\0"
    "shadowThickness\0"
    "ShadowStyle\0"
    "shadowStyle\0"
    "Short\0"
    "ShowArrows\0"
    "showArrows\0"
    "ShowAsDefault\0"
    "showAsDefault\0"
    "ShowDisabledHorizontalScrollbar\0"
    "showDisabledHorizontalScrollbar\0"
    "ShowDisabledVerticalScrollbar\0"
    "showDisabledVerticalScrollbar\0"
    "ShowFocus\0"
    "showFocus\0"
    "ShowState\0"
    "showState\0"
    "size\0"
    "Size\0"
    "SliderLength\0"
    "sliderLength\0"
    "SliderSize\0"
    "sliderSize\0"
    "SliderValue\0"
    "sliderValue\0"
    "Space\0"
    "space\0"
    "SpaceBetween\0"
    "spaceBetween\0"
    "SpecialAction\0"
    "specialAction\0"
    "StartHelpMode\0"
    "startHelpMode\0"
    "StateList\0"
    "stateList\0"
    "Status\0"
    "status\0"
    "StatusInd\0"
    "statusInd\0"
    "StatusLength\0"
    "statusLength\0"
    "StatusPane\0"
    "statusPane\0"
    "StatusText\0"
    "statusText\0"
    "Stderr\0"
    "stderr\0"
    "Stdin\0"
    "stdin\0"
    "Stdout\0"
    "stdout\0"
    "String\0"
    "string\0"
    "StringArray\0"
    "stringArray\0"
    "superCursorShape\0"
    "Synchronized\0"
    "synchronized\0"
    "Table\0"
    "table\0"
    "Text\0"
    "text\0"
    "Thickness\0"
    "thickness\0"
    "TickStyle\0"
    "tickStyle\0"
    "TickFreq\0"
    "tickFreq\0"
    "ThisPoint\0"
    "thisPoint\0"
    "ThisSet\0"
    "thisSet\0"
    "Title\0"
    "title\0"
    "Today\0"
    "today\0"
    "ToggleBehavior\0"
    "toggleBehavior\0"
    "ToggleState\0"
    "toggleState\0"
    "ToolTip\0"
    "toolTip\0"
    "TopItem\0"
    "topItem\0"
    "TopShadowColor\0"
    "topShadowColor\0"
    "TopShadowPixmap\0"
    "topShadowPixmap\0"
    "Transient\0"
    "transient\0"
    "TransientFor\0"
    "transientFor\0"
    "TreeData\0"
    "treeData\0"
    "True3D\0"
    "true3D\0"
    "TypeList\0"
    "typeList\0"
    "UnrealizeCallback\0"
    "unrealizeCallback\0"
    "UnselectCallback\0"
    "unselectCallback\0"
    "UrlDetection\0"
    "urlDetection\0"
    "Verb\0"
    "verb\0"
    "VerticalIncrement\0"
    "verticalIncrement\0"
    "VerticalPageIncrement\0"
    "verticalPageIncrement\0"
    "Visible\0"
    "visible\0"
    "Void\0"
    "VpBorderWidth\0"
    "vpBorderWidth\0"
    "Vspace\0"
    "vspace\0"
    "White\0"
    "white\0"
    "Widget\0"
    "WidgetGroup\0"
    "widgetGroup\0"
    "WidgetList\0"
    "Width\0"
    "width\0"
    "WidthInc\0"
    "widthInc\0"
    "WindowGroup\0"
    "windowGroup\0"
    "WindowType\0"
    "windowType\0"
    "WinGravity\0"
    "winGravity\0"
    "WordWrap\0"
    "wordWrap\0"
    "x\0"
    "y\0"
    "Yellow\0"
    "yellow\0"
    "YLabelText\0"
    "yLabelText\0"
    "ZLabelText\0"
    "zLabelText\0"
    "Zoom\0"
    "zoom\0";

// Offsets of the names in the block, in table order.
inline constexpr unsigned short kTsNameOffsets[kTsBuiltinNameCount] = {
    1, 19, 37, 48, 59, 66, 73, 90, 107, 114, 121, 132,
    143, 155, 167, 187, 207, 224, 241, 249, 257, 262, 267, 272,
    277, 295, 313, 325, 337, 348, 359, 364, 369, 380, 391, 407,
    423, 438, 453, 470, 487, 503, 519, 533, 547, 558, 569, 579,
    589, 600, 611, 617, 623, 633, 643, 648, 653, 661, 673, 685,
    697, 709, 727, 745, 764, 783, 795, 807, 816, 825, 838, 851,
    861, 871, 883, 895, 902, 909, 921, 933, 941, 949, 958, 967,
    987, 1007, 1016, 1021, 1040, 1059, 1077, 1095, 1104, 1114, 1124, 1134,
    1144, 1152, 1160, 1173, 1186, 1192, 1198, 1212, 1225, 1238, 1248, 1258,
    1264, 1275, 1286, 1293, 1300, 1308, 1316, 1325, 1334, 1346, 1358, 1370,
    1382, 1397, 1412, 1420, 1428, 1436, 1444, 1452, 1460, 1478, 1496, 1509,
    1522, 1533, 1544, 1565, 1586, 1592, 1598, 1608, 1618, 1625, 1640, 1655,
    1667, 1679, 1686, 1693, 1698, 1703, 1708, 1713, 1728, 1743, 1759, 1775,
    1789, 1803, 1815, 1827, 1840, 1853, 1867, 1881, 1902, 1923, 1939, 1955,
    1962, 1969, 1981, 1993, 2004, 2015, 2025, 2035, 2050, 2065, 2075, 2083,
    2091, 2100, 2109, 2117, 2125, 2135, 2145, 2154, 2163, 2172, 2181, 2190,
    2199, 2209, 2219, 2227, 2235, 2240, 2245, 2255, 2265, 2271, 2277, 2293,
    2309, 2318, 2327, 2342, 2357, 2374, 2391, 2401, 2411, 2423, 2435, 2448,
    2461, 2471, 2481, 2490, 2499, 2509, 2519, 2529, 2539, 2550, 2561, 2571,
    2581, 2590, 2599, 2613, 2627, 2643, 2659, 2666, 2673, 2688, 2703, 2715,
    2727, 2738, 2749, 2755, 2761, 2772, 2783, 2791, 2799, 2808, 2817, 2828,
    2839, 2852, 2866, 2877, 2890, 2904, 2913, 2924, 2936, 2944, 2952, 2962,
    2973, 2984, 2997, 3011, 3021, 3031, 3043, 3056, 3067, 3078, 3094, 3110,
    3124, 3138, 3145, 3152, 3166, 3180, 3189, 3202, 3215, 3232, 3249, 3258,
    3267, 3285, 3303, 3313, 3323, 3334, 3345, 3356, 3367, 3377, 3387, 3395,
    3403, 3408, 3413, 3419, 3425, 3435, 3445, 3465, 3485, 3496, 3507, 3518,
    3529, 3543, 3557, 3570, 3583, 3593, 3603, 3612, 3621, 3631, 3641, 3647,
    3653, 3659, 3665, 3688, 3711, 3732, 3753, 3760, 3767, 3777, 3787, 3798,
    3809, 3819, 3829, 3838, 3847, 3867, 3887, 3911, 3935, 3942, 3949, 3952,
    3955, 3962, 3969, 3978, 3987, 3993, 3999, 4009, 4019, 4029, 4039, 4049,
    4060, 4071, 4084, 4097, 4108, 4119, 4125, 4131, 4153, 4175, 4192, 4209,
    4222, 4235, 4248, 4261, 4276, 4291, 4304, 4317, 4321, 4331, 4341, 4353,
    4365, 4376, 4387, 4401, 4415, 4425, 4435, 4442, 4455, 4468, 4482, 4496,
    4510, 4524, 4530, 4536, 4547, 4558, 4565, 4572, 4583, 4594, 4604, 4614,
    4625, 4636, 4646, 4656, 4671, 4686, 4696, 4706, 4717, 4728, 4740, 4752,
    4763, 4774, 4781, 4788, 4807, 4826, 4836, 4847, 4858, 4868, 4878, 4883,
    4893, 4915, 4937, 4945, 4953, 4971, 4989, 5002, 5015, 5026, 5037, 5049,
    5061, 5071, 5081, 5092, 5103, 5113, 5123, 5131, 5139, 5149, 5159, 5167,
    5175, 5184, 5193, 5207, 5221, 5226, 5231, 5240, 5249, 5256, 5263, 5274,
    5285, 5295, 5305, 5313, 5321, 5329, 5337, 5346, 5355, 5369, 5383, 5390,
    5397, 5406, 5415, 5421, 5427, 5432, 5437, 5446, 5455, 5465, 5475, 5489,
    5503, 5513, 5523, 5528, 5533, 5544, 5555, 5567, 5579, 5590, 5601, 5611,
    5621, 5629, 5637, 5645, 5653, 5660, 5667, 5678, 5689, 5700, 5711, 5718,
    5725, 5735, 5745, 5757, 5769, 5786, 5803, 5819, 5835, 5843, 5851, 5865,
    5879, 5888, 5897, 5911, 5925, 5937, 5949, 5956, 5963, 5976, 5989, 6001,
    6013, 6021, 6034, 6050, 6066, 6080, 6094, 6105, 6116, 6125, 6142, 6159,
    6171, 6183, 6197, 6211, 6219, 6227, 6234, 6241, 6250, 6259, 6265, 6271,
    6277, 6283, 6292, 6301, 6310, 6317, 6324, 6328, 6332, 6343, 6354, 6370,
    6386, 6398, 6410, 6441, 6472, 6501, 6530, 6541, 6552, 6567, 6582, 6595,
    6608, 6625, 6642, 6653, 6664, 6677, 6690, 6701, 6712, 6728, 6744, 6756,
    6768, 6777, 6786, 6790, 6794, 6804, 6814, 6824, 6834, 6839, 6844, 6854,
    6864, 6874, 6884, 6902, 6920, 6939, 6958, 6967, 6976, 6987, 6998, 7013,
    7028, 7043, 7058, 7076, 7094, 7109, 7124, 7134, 7144, 7152, 7160, 7177,
    7194, 7210, 7226, 7238, 7250, 7256, 7267, 7278, 7292, 7306, 7338, 7370,
    7400, 7430, 7440, 7450, 7460, 7470, 7475, 7480, 7493, 7506, 7517, 7528,
    7540, 7552, 7558, 7564, 7577, 7590, 7604, 7618, 7632, 7646, 7656, 7666,
    7673, 7680, 7690, 7700, 7713, 7726, 7737, 7748, 7759, 7770, 7777, 7784,
    7790, 7796, 7803, 7810, 7817, 7824, 7836, 7848, 7865, 7878, 7891, 7897,
    7903, 7908, 7913, 7923, 7933, 7943, 7953, 7962, 7971, 7981, 7991, 7999,
    8007, 8013, 8019, 8025, 8031, 8046, 8061, 8073, 8085, 8093, 8101, 8109,
    8117, 8132, 8147, 8163, 8179, 8189, 8199, 8212, 8225, 8234, 8243, 8250,
    8257, 8266, 8275, 8293, 8311, 8328, 8345, 8358, 8371, 8376, 8381, 8399,
    8417, 8439, 8461, 8469, 8477, 8482, 8496, 8510, 8517, 8524, 8530, 8536,
    8543, 8555, 8567, 8578, 8584, 8590, 8599, 8608, 8620, 8632, 8643, 8654,
    8665, 8676, 8685, 8694, 8696, 8698, 8705, 8712, 8723, 8734, 8745, 8756,
    8761,
};

// One pointer per name: each is its own quark.
inline constexpr const char* TsN_AcceleratorString = kTsNameBlock + 1;
inline constexpr const char* TsN_acceleratorString = kTsNameBlock + 19;
inline constexpr const char* TsN_AccessMode = kTsNameBlock + 37;
inline constexpr const char* TsN_accessMode = kTsNameBlock + 48;
inline constexpr const char* TsN_Action = kTsNameBlock + 59;
inline constexpr const char* TsN_action = kTsNameBlock + 66;
inline constexpr const char* TsN_ActivateCallback = kTsNameBlock + 73;
inline constexpr const char* TsN_activateCallback = kTsNameBlock + 90;
inline constexpr const char* TsN_Anchor = kTsNameBlock + 107;
inline constexpr const char* TsN_anchor = kTsNameBlock + 114;
inline constexpr const char* TsN_AppendMode = kTsNameBlock + 121;
inline constexpr const char* TsN_appendMode = kTsNameBlock + 132;
inline constexpr const char* TsN_ArmCallback = kTsNameBlock + 143;
inline constexpr const char* TsN_armCallback = kTsNameBlock + 155;
inline constexpr const char* TsN_AllowMultiSelection = kTsNameBlock + 167;
inline constexpr const char* TsN_allowMultiSelection = kTsNameBlock + 187;
inline constexpr const char* TsN_AllowShellResize = kTsNameBlock + 207;
inline constexpr const char* TsN_allowShellResize = kTsNameBlock + 224;
inline constexpr const char* TsN_AppName = kTsNameBlock + 241;
inline constexpr const char* TsN_appName = kTsNameBlock + 249;
inline constexpr const char* TsN_Argc = kTsNameBlock + 257;
inline constexpr const char* TsN_argc = kTsNameBlock + 262;
inline constexpr const char* TsN_Argv = kTsNameBlock + 267;
inline constexpr const char* TsN_argv = kTsNameBlock + 272;
inline constexpr const char* TsN_AncestorSensitive = kTsNameBlock + 277;
inline constexpr const char* TsN_ancestorSensitive = kTsNameBlock + 295;
inline constexpr const char* TsN_ArrowCursor = kTsNameBlock + 313;
inline constexpr const char* TsN_arrowCursor = kTsNameBlock + 325;
inline constexpr const char* TsN_BusySaving = kTsNameBlock + 337;
inline constexpr const char* TsN_busySaving = kTsNameBlock + 348;
inline constexpr const char* TsN_Attr = kTsNameBlock + 359;
inline constexpr const char* TsN_attr = kTsNameBlock + 364;
inline constexpr const char* TsN_Background = kTsNameBlock + 369;
inline constexpr const char* TsN_background = kTsNameBlock + 380;
inline constexpr const char* TsN_BackgroundColor = kTsNameBlock + 391;
inline constexpr const char* TsN_backgroundColor = kTsNameBlock + 407;
inline constexpr const char* TsN_BackgroundMode = kTsNameBlock + 423;
inline constexpr const char* TsN_backgroundMode = kTsNameBlock + 438;
inline constexpr const char* TsN_BackgroundPixmap = kTsNameBlock + 453;
inline constexpr const char* TsN_backgroundPixmap = kTsNameBlock + 470;
inline constexpr const char* TsN_BackgroundStyle = kTsNameBlock + 487;
inline constexpr const char* TsN_backgroundStyle = kTsNameBlock + 503;
inline constexpr const char* TsN_BackgroundUse = kTsNameBlock + 519;
inline constexpr const char* TsN_backgroundUse = kTsNameBlock + 533;
inline constexpr const char* TsN_BaseHeight = kTsNameBlock + 547;
inline constexpr const char* TsN_baseHeight = kTsNameBlock + 558;
inline constexpr const char* TsN_BaseWidth = kTsNameBlock + 569;
inline constexpr const char* TsN_baseWidth = kTsNameBlock + 579;
inline constexpr const char* TsN_BinaryMode = kTsNameBlock + 589;
inline constexpr const char* TsN_binaryMode = kTsNameBlock + 600;
inline constexpr const char* TsN_Black = kTsNameBlock + 611;
inline constexpr const char* TsN_black = kTsNameBlock + 617;
inline constexpr const char* TsN_BlockMode = kTsNameBlock + 623;
inline constexpr const char* TsN_blockMode = kTsNameBlock + 633;
inline constexpr const char* TsN_Blue = kTsNameBlock + 643;
inline constexpr const char* TsN_blue = kTsNameBlock + 648;
inline constexpr const char* TsN_Boolean = kTsNameBlock + 653;
inline constexpr const char* TsN_BorderColor = kTsNameBlock + 661;
inline constexpr const char* TsN_borderColor = kTsNameBlock + 673;
inline constexpr const char* TsN_BorderWidth = kTsNameBlock + 685;
inline constexpr const char* TsN_borderWidth = kTsNameBlock + 697;
inline constexpr const char* TsN_BottomShadowColor = kTsNameBlock + 709;
inline constexpr const char* TsN_bottomShadowColor = kTsNameBlock + 727;
inline constexpr const char* TsN_BottomShadowPixmap = kTsNameBlock + 745;
inline constexpr const char* TsN_bottomShadowPixmap = kTsNameBlock + 764;
inline constexpr const char* TsN_BottomTitle = kTsNameBlock + 783;
inline constexpr const char* TsN_bottomTitle = kTsNameBlock + 795;
inline constexpr const char* TsN_BoxWidth = kTsNameBlock + 807;
inline constexpr const char* TsN_boxWidth = kTsNameBlock + 816;
inline constexpr const char* TsN_BoxIsChecked = kTsNameBlock + 825;
inline constexpr const char* TsN_boxIsChecked = kTsNameBlock + 838;
inline constexpr const char* TsN_BoxHeight = kTsNameBlock + 851;
inline constexpr const char* TsN_boxHeight = kTsNameBlock + 861;
inline constexpr const char* TsN_ButtonState = kTsNameBlock + 871;
inline constexpr const char* TsN_buttonState = kTsNameBlock + 883;
inline constexpr const char* TsN_Button = kTsNameBlock + 895;
inline constexpr const char* TsN_button = kTsNameBlock + 902;
inline constexpr const char* TsN_ButtonNames = kTsNameBlock + 909;
inline constexpr const char* TsN_buttonNames = kTsNameBlock + 921;
inline constexpr const char* TsN_Buttons = kTsNameBlock + 933;
inline constexpr const char* TsN_buttons = kTsNameBlock + 941;
inline constexpr const char* TsN_Callback = kTsNameBlock + 949;
inline constexpr const char* TsN_callback = kTsNameBlock + 958;
inline constexpr const char* TsN_ChangeFocusCallback = kTsNameBlock + 967;
inline constexpr const char* TsN_changeFocusCallback = kTsNameBlock + 987;
inline constexpr const char* TsN_Cardinal = kTsNameBlock + 1007;
inline constexpr const char* TsN_Char = kTsNameBlock + 1016;
inline constexpr const char* TsN_CheckMarkOffPixmap = kTsNameBlock + 1021;
inline constexpr const char* TsN_checkMarkOffPixmap = kTsNameBlock + 1040;
inline constexpr const char* TsN_CheckMarkOnPixmap = kTsNameBlock + 1059;
inline constexpr const char* TsN_checkMarkOnPixmap = kTsNameBlock + 1077;
inline constexpr const char* TsN_children = kTsNameBlock + 1095;
inline constexpr const char* TsN_ChildXPos = kTsNameBlock + 1104;
inline constexpr const char* TsN_childXPos = kTsNameBlock + 1114;
inline constexpr const char* TsN_ChildYPos = kTsNameBlock + 1124;
inline constexpr const char* TsN_childYPos = kTsNameBlock + 1134;
inline constexpr const char* TsN_ClassId = kTsNameBlock + 1144;
inline constexpr const char* TsN_classId = kTsNameBlock + 1152;
inline constexpr const char* TsN_ClipDataType = kTsNameBlock + 1160;
inline constexpr const char* TsN_clipDataType = kTsNameBlock + 1173;
inline constexpr const char* TsN_Close = kTsNameBlock + 1186;
inline constexpr const char* TsN_close = kTsNameBlock + 1192;
inline constexpr const char* TsN_closeCallback = kTsNameBlock + 1198;
inline constexpr const char* TsN_CmdStateList = kTsNameBlock + 1212;
inline constexpr const char* TsN_cmdStateList = kTsNameBlock + 1225;
inline constexpr const char* TsN_ColHeader = kTsNameBlock + 1238;
inline constexpr const char* TsN_colHeader = kTsNameBlock + 1248;
inline constexpr const char* TsN_Color = kTsNameBlock + 1258;
inline constexpr const char* TsN_ColorTable = kTsNameBlock + 1264;
inline constexpr const char* TsN_colorTable = kTsNameBlock + 1275;
inline constexpr const char* TsN_Column = kTsNameBlock + 1286;
inline constexpr const char* TsN_column = kTsNameBlock + 1293;
inline constexpr const char* TsN_Columns = kTsNameBlock + 1300;
inline constexpr const char* TsN_columns = kTsNameBlock + 1308;
inline constexpr const char* TsN_ColWidth = kTsNameBlock + 1316;
inline constexpr const char* TsN_colWidth = kTsNameBlock + 1325;
inline constexpr const char* TsN_CommandLine = kTsNameBlock + 1334;
inline constexpr const char* TsN_commandLine = kTsNameBlock + 1346;
inline constexpr const char* TsN_CommandList = kTsNameBlock + 1358;
inline constexpr const char* TsN_commandList = kTsNameBlock + 1370;
inline constexpr const char* TsN_CommandStrings = kTsNameBlock + 1382;
inline constexpr const char* TsN_commandStrings = kTsNameBlock + 1397;
inline constexpr const char* TsN_Company = kTsNameBlock + 1412;
inline constexpr const char* TsN_company = kTsNameBlock + 1420;
inline constexpr const char* TsN_Context = kTsNameBlock + 1428;
inline constexpr const char* TsN_context = kTsNameBlock + 1436;
inline constexpr const char* TsN_Control = kTsNameBlock + 1444;
inline constexpr const char* TsN_control = kTsNameBlock + 1452;
inline constexpr const char* TsN_ConvertSoftReturn = kTsNameBlock + 1460;
inline constexpr const char* TsN_convertSoftReturn = kTsNameBlock + 1478;
inline constexpr const char* TsN_CornerOffset = kTsNameBlock + 1496;
inline constexpr const char* TsN_cornerOffset = kTsNameBlock + 1509;
inline constexpr const char* TsN_CreateMode = kTsNameBlock + 1522;
inline constexpr const char* TsN_createMode = kTsNameBlock + 1533;
inline constexpr const char* TsN_CreatePopupChildProc = kTsNameBlock + 1544;
inline constexpr const char* TsN_createPopupChildProc = kTsNameBlock + 1565;
inline constexpr const char* TsN_CurBg = kTsNameBlock + 1586;
inline constexpr const char* TsN_curBg = kTsNameBlock + 1592;
inline constexpr const char* TsN_CurColumn = kTsNameBlock + 1598;
inline constexpr const char* TsN_curColumn = kTsNameBlock + 1608;
inline constexpr const char* TsN_Cursor = kTsNameBlock + 1618;
inline constexpr const char* TsN_CursorPosition = kTsNameBlock + 1625;
inline constexpr const char* TsN_cursorPosition = kTsNameBlock + 1640;
inline constexpr const char* TsN_CursorShape = kTsNameBlock + 1655;
inline constexpr const char* TsN_cursorShape = kTsNameBlock + 1667;
inline constexpr const char* TsN_CurRow = kTsNameBlock + 1679;
inline constexpr const char* TsN_curRow = kTsNameBlock + 1686;
inline constexpr const char* TsN_Cyan = kTsNameBlock + 1693;
inline constexpr const char* TsN_cyan = kTsNameBlock + 1698;
inline constexpr const char* TsN_Data = kTsNameBlock + 1703;
inline constexpr const char* TsN_data = kTsNameBlock + 1708;
inline constexpr const char* TsN_DateTimeFormat = kTsNameBlock + 1713;
inline constexpr const char* TsN_dateTimeFormat = kTsNameBlock + 1728;
inline constexpr const char* TsN_DateTimeOptions = kTsNameBlock + 1743;
inline constexpr const char* TsN_dateTimeOptions = kTsNameBlock + 1759;
inline constexpr const char* TsN_DateTimeStyle = kTsNameBlock + 1775;
inline constexpr const char* TsN_dateTimeStyle = kTsNameBlock + 1789;
inline constexpr const char* TsN_DbFieldType = kTsNameBlock + 1803;
inline constexpr const char* TsN_dbFieldType = kTsNameBlock + 1815;
inline constexpr const char* TsN_DbFieldValue = kTsNameBlock + 1827;
inline constexpr const char* TsN_dbFieldValue = kTsNameBlock + 1840;
inline constexpr const char* TsN_DefaultButton = kTsNameBlock + 1853;
inline constexpr const char* TsN_defaultButton = kTsNameBlock + 1867;
inline constexpr const char* TsN_DefaultFileExtension = kTsNameBlock + 1881;
inline constexpr const char* TsN_defaultFileExtension = kTsNameBlock + 1902;
inline constexpr const char* TsN_DestroyCallback = kTsNameBlock + 1923;
inline constexpr const char* TsN_destroyCallback = kTsNameBlock + 1939;
inline constexpr const char* TsN_Dialog = kTsNameBlock + 1955;
inline constexpr const char* TsN_dialog = kTsNameBlock + 1962;
inline constexpr const char* TsN_DialogTitle = kTsNameBlock + 1969;
inline constexpr const char* TsN_dialogTitle = kTsNameBlock + 1981;
inline constexpr const char* TsN_DialogType = kTsNameBlock + 1993;
inline constexpr const char* TsN_dialogType = kTsNameBlock + 2004;
inline constexpr const char* TsN_Directory = kTsNameBlock + 2015;
inline constexpr const char* TsN_directory = kTsNameBlock + 2025;
inline constexpr const char* TsN_DisarmCallback = kTsNameBlock + 2035;
inline constexpr const char* TsN_disarmCallback = kTsNameBlock + 2050;
inline constexpr const char* TsN_Dimension = kTsNameBlock + 2065;
inline constexpr const char* TsN_DllName = kTsNameBlock + 2075;
inline constexpr const char* TsN_dllName = kTsNameBlock + 2083;
inline constexpr const char* TsN_Dockable = kTsNameBlock + 2091;
inline constexpr const char* TsN_dockable = kTsNameBlock + 2100;
inline constexpr const char* TsN_DocName = kTsNameBlock + 2109;
inline constexpr const char* TsN_docName = kTsNameBlock + 2117;
inline constexpr const char* TsN_DragNames = kTsNameBlock + 2125;
inline constexpr const char* TsN_dragNames = kTsNameBlock + 2135;
inline constexpr const char* TsN_DrawMode = kTsNameBlock + 2145;
inline constexpr const char* TsN_drawMode = kTsNameBlock + 2154;
inline constexpr const char* TsN_EditMode = kTsNameBlock + 2163;
inline constexpr const char* TsN_editMode = kTsNameBlock + 2172;
inline constexpr const char* TsN_Editable = kTsNameBlock + 2181;
inline constexpr const char* TsN_editable = kTsNameBlock + 2190;
inline constexpr const char* TsN_Elevation = kTsNameBlock + 2199;
inline constexpr const char* TsN_elevation = kTsNameBlock + 2209;
inline constexpr const char* TsN_Enabled = kTsNameBlock + 2219;
inline constexpr const char* TsN_enabled = kTsNameBlock + 2227;
inline constexpr const char* TsN_Enum = kTsNameBlock + 2235;
inline constexpr const char* TsN_enum = kTsNameBlock + 2240;
inline constexpr const char* TsN_EnumArray = kTsNameBlock + 2245;
inline constexpr const char* TsN_enumArray = kTsNameBlock + 2255;
inline constexpr const char* TsN_Error = kTsNameBlock + 2265;
inline constexpr const char* TsN_error = kTsNameBlock + 2271;
inline constexpr const char* TsN_EventReasonMask = kTsNameBlock + 2277;
inline constexpr const char* TsN_eventReasonMask = kTsNameBlock + 2293;
inline constexpr const char* TsN_ExitCode = kTsNameBlock + 2309;
inline constexpr const char* TsN_exitCode = kTsNameBlock + 2318;
inline constexpr const char* TsN_ExtendedEvents = kTsNameBlock + 2327;
inline constexpr const char* TsN_extendedEvents = kTsNameBlock + 2342;
inline constexpr const char* TsN_ExtEventCallback = kTsNameBlock + 2357;
inline constexpr const char* TsN_extEventCallback = kTsNameBlock + 2374;
inline constexpr const char* TsN_ExtraData = kTsNameBlock + 2391;
inline constexpr const char* TsN_extraData = kTsNameBlock + 2401;
inline constexpr const char* TsN_FieldColumn = kTsNameBlock + 2411;
inline constexpr const char* TsN_fieldColumn = kTsNameBlock + 2423;
inline constexpr const char* TsN_FieldColumns = kTsNameBlock + 2435;
inline constexpr const char* TsN_fieldColumns = kTsNameBlock + 2448;
inline constexpr const char* TsN_FieldData = kTsNameBlock + 2461;
inline constexpr const char* TsN_fieldData = kTsNameBlock + 2471;
inline constexpr const char* TsN_FieldRow = kTsNameBlock + 2481;
inline constexpr const char* TsN_fieldRow = kTsNameBlock + 2490;
inline constexpr const char* TsN_FieldRows = kTsNameBlock + 2499;
inline constexpr const char* TsN_fieldRows = kTsNameBlock + 2509;
inline constexpr const char* TsN_FileCount = kTsNameBlock + 2519;
inline constexpr const char* TsN_fileCount = kTsNameBlock + 2529;
inline constexpr const char* TsN_FileFilter = kTsNameBlock + 2539;
inline constexpr const char* TsN_fileFilter = kTsNameBlock + 2550;
inline constexpr const char* TsN_FileIndex = kTsNameBlock + 2561;
inline constexpr const char* TsN_fileIndex = kTsNameBlock + 2571;
inline constexpr const char* TsN_FileName = kTsNameBlock + 2581;
inline constexpr const char* TsN_fileName = kTsNameBlock + 2590;
inline constexpr const char* TsN_FileNameArray = kTsNameBlock + 2599;
inline constexpr const char* TsN_fileNameArray = kTsNameBlock + 2613;
inline constexpr const char* TsN_fileFilterIndex = kTsNameBlock + 2627;
inline constexpr const char* TsN_FileFilterIndex = kTsNameBlock + 2643;
inline constexpr const char* TsN_Filter = kTsNameBlock + 2659;
inline constexpr const char* TsN_filter = kTsNameBlock + 2666;
inline constexpr const char* TsN_FixedDimension = kTsNameBlock + 2673;
inline constexpr const char* TsN_fixedDimension = kTsNameBlock + 2688;
inline constexpr const char* TsN_FixedHeight = kTsNameBlock + 2703;
inline constexpr const char* TsN_fixedHeight = kTsNameBlock + 2715;
inline constexpr const char* TsN_FixedWidth = kTsNameBlock + 2727;
inline constexpr const char* TsN_fixedWidth = kTsNameBlock + 2738;
inline constexpr const char* TsN_Flags = kTsNameBlock + 2749;
inline constexpr const char* TsN_flags = kTsNameBlock + 2755;
inline constexpr const char* TsN_FocusColor = kTsNameBlock + 2761;
inline constexpr const char* TsN_focusColor = kTsNameBlock + 2772;
inline constexpr const char* TsN_FocusIn = kTsNameBlock + 2783;
inline constexpr const char* TsN_focusIn = kTsNameBlock + 2791;
inline constexpr const char* TsN_FocusOut = kTsNameBlock + 2799;
inline constexpr const char* TsN_focusOut = kTsNameBlock + 2808;
inline constexpr const char* TsN_FontHeight = kTsNameBlock + 2817;
inline constexpr const char* TsN_fontHeight = kTsNameBlock + 2828;
inline constexpr const char* TsN_fontHeight80 = kTsNameBlock + 2839;
inline constexpr const char* TsN_fontHeight132 = kTsNameBlock + 2852;
inline constexpr const char* TsN_FontItalic = kTsNameBlock + 2866;
inline constexpr const char* TsN_fontItalic80 = kTsNameBlock + 2877;
inline constexpr const char* TsN_fontItalic132 = kTsNameBlock + 2890;
inline constexpr const char* TsN_FontName = kTsNameBlock + 2904;
inline constexpr const char* TsN_fontName80 = kTsNameBlock + 2913;
inline constexpr const char* TsN_fontName132 = kTsNameBlock + 2924;
inline constexpr const char* TsN_FontSet = kTsNameBlock + 2936;
inline constexpr const char* TsN_fontSet = kTsNameBlock + 2944;
inline constexpr const char* TsN_fontSet80 = kTsNameBlock + 2952;
inline constexpr const char* TsN_fontSet132 = kTsNameBlock + 2962;
inline constexpr const char* TsN_FontWeight = kTsNameBlock + 2973;
inline constexpr const char* TsN_fontWeight80 = kTsNameBlock + 2984;
inline constexpr const char* TsN_fontWeight132 = kTsNameBlock + 2997;
inline constexpr const char* TsN_FontWidth = kTsNameBlock + 3011;
inline constexpr const char* TsN_fontWidth = kTsNameBlock + 3021;
inline constexpr const char* TsN_fontWidth80 = kTsNameBlock + 3031;
inline constexpr const char* TsN_fontWidth132 = kTsNameBlock + 3043;
inline constexpr const char* TsN_Foreground = kTsNameBlock + 3056;
inline constexpr const char* TsN_foreground = kTsNameBlock + 3067;
inline constexpr const char* TsN_ForegroundColor = kTsNameBlock + 3078;
inline constexpr const char* TsN_foregroundColor = kTsNameBlock + 3094;
inline constexpr const char* TsN_ForegroundUse = kTsNameBlock + 3110;
inline constexpr const char* TsN_foregroundUse = kTsNameBlock + 3124;
inline constexpr const char* TsN_Format = kTsNameBlock + 3138;
inline constexpr const char* TsN_format = kTsNameBlock + 3145;
inline constexpr const char* TsN_FreezeColumns = kTsNameBlock + 3152;
inline constexpr const char* TsN_freezeColumns = kTsNameBlock + 3166;
inline constexpr const char* TsN_Function = kTsNameBlock + 3180;
inline constexpr const char* TsN_FunctionCall = kTsNameBlock + 3189;
inline constexpr const char* TsN_functionCall = kTsNameBlock + 3202;
inline constexpr const char* TsN_FunctionCallVoid = kTsNameBlock + 3215;
inline constexpr const char* TsN_functionCallVoid = kTsNameBlock + 3232;
inline constexpr const char* TsN_Geometry = kTsNameBlock + 3249;
inline constexpr const char* TsN_geometry = kTsNameBlock + 3258;
inline constexpr const char* TsN_GetObjectCallback = kTsNameBlock + 3267;
inline constexpr const char* TsN_getObjectCallback = kTsNameBlock + 3285;
inline constexpr const char* TsN_GraphData = kTsNameBlock + 3303;
inline constexpr const char* TsN_graphData = kTsNameBlock + 3313;
inline constexpr const char* TsN_GraphTitle = kTsNameBlock + 3323;
inline constexpr const char* TsN_graphTitle = kTsNameBlock + 3334;
inline constexpr const char* TsN_GraphStyle = kTsNameBlock + 3345;
inline constexpr const char* TsN_graphStyle = kTsNameBlock + 3356;
inline constexpr const char* TsN_GraphType = kTsNameBlock + 3367;
inline constexpr const char* TsN_graphType = kTsNameBlock + 3377;
inline constexpr const char* TsN_Gravity = kTsNameBlock + 3387;
inline constexpr const char* TsN_gravity = kTsNameBlock + 3395;
inline constexpr const char* TsN_Gray = kTsNameBlock + 3403;
inline constexpr const char* TsN_gray = kTsNameBlock + 3408;
inline constexpr const char* TsN_Green = kTsNameBlock + 3413;
inline constexpr const char* TsN_green = kTsNameBlock + 3419;
inline constexpr const char* TsN_GridColor = kTsNameBlock + 3425;
inline constexpr const char* TsN_gridColor = kTsNameBlock + 3435;
inline constexpr const char* TsN_GridEnableSelection = kTsNameBlock + 3445;
inline constexpr const char* TsN_gridEnableSelection = kTsNameBlock + 3465;
inline constexpr const char* TsN_GridFooter = kTsNameBlock + 3485;
inline constexpr const char* TsN_gridFooter = kTsNameBlock + 3496;
inline constexpr const char* TsN_GridHeight = kTsNameBlock + 3507;
inline constexpr const char* TsN_gridHeight = kTsNameBlock + 3518;
inline constexpr const char* TsN_GridLineStyle = kTsNameBlock + 3529;
inline constexpr const char* TsN_gridLineStyle = kTsNameBlock + 3543;
inline constexpr const char* TsN_GridSetState = kTsNameBlock + 3557;
inline constexpr const char* TsN_gridSetState = kTsNameBlock + 3570;
inline constexpr const char* TsN_GridStyle = kTsNameBlock + 3583;
inline constexpr const char* TsN_gridStyle = kTsNameBlock + 3593;
inline constexpr const char* TsN_GridType = kTsNameBlock + 3603;
inline constexpr const char* TsN_gridType = kTsNameBlock + 3612;
inline constexpr const char* TsN_GridWidth = kTsNameBlock + 3621;
inline constexpr const char* TsN_gridWidth = kTsNameBlock + 3631;
inline constexpr const char* TsN_GridX = kTsNameBlock + 3641;
inline constexpr const char* TsN_gridX = kTsNameBlock + 3647;
inline constexpr const char* TsN_GridY = kTsNameBlock + 3653;
inline constexpr const char* TsN_gridY = kTsNameBlock + 3659;
inline constexpr const char* TsN_HasHorizontalScrollbar = kTsNameBlock + 3665;
inline constexpr const char* TsN_hasHorizontalScrollbar = kTsNameBlock + 3688;
inline constexpr const char* TsN_HasVerticalScrollbar = kTsNameBlock + 3711;
inline constexpr const char* TsN_hasVerticalScrollbar = kTsNameBlock + 3732;
inline constexpr const char* TsN_Height = kTsNameBlock + 3753;
inline constexpr const char* TsN_height = kTsNameBlock + 3760;
inline constexpr const char* TsN_HeightInc = kTsNameBlock + 3767;
inline constexpr const char* TsN_heightInc = kTsNameBlock + 3777;
inline constexpr const char* TsN_HelpButton = kTsNameBlock + 3787;
inline constexpr const char* TsN_helpButton = kTsNameBlock + 3798;
inline constexpr const char* TsN_HelpEvent = kTsNameBlock + 3809;
inline constexpr const char* TsN_helpEvent = kTsNameBlock + 3819;
inline constexpr const char* TsN_HelpType = kTsNameBlock + 3829;
inline constexpr const char* TsN_helpType = kTsNameBlock + 3838;
inline constexpr const char* TsN_HorizontalIncrement = kTsNameBlock + 3847;
inline constexpr const char* TsN_horizontalIncrement = kTsNameBlock + 3867;
inline constexpr const char* TsN_HorizontalPageIncrement = kTsNameBlock + 3887;
inline constexpr const char* TsN_horizontalPageIncrement = kTsNameBlock + 3911;
inline constexpr const char* TsN_Hspace = kTsNameBlock + 3935;
inline constexpr const char* TsN_hspace = kTsNameBlock + 3942;
inline constexpr const char* TsN_Ic = kTsNameBlock + 3949;
inline constexpr const char* TsN_ic = kTsNameBlock + 3952;
inline constexpr const char* TsN_Iconic = kTsNameBlock + 3955;
inline constexpr const char* TsN_iconic = kTsNameBlock + 3962;
inline constexpr const char* TsN_IconName = kTsNameBlock + 3969;
inline constexpr const char* TsN_iconName = kTsNameBlock + 3978;
inline constexpr const char* TsN_Image = kTsNameBlock + 3987;
inline constexpr const char* TsN_image = kTsNameBlock + 3993;
inline constexpr const char* TsN_ImageList = kTsNameBlock + 3999;
inline constexpr const char* TsN_imageList = kTsNameBlock + 4009;
inline constexpr const char* TsN_Immediate = kTsNameBlock + 4019;
inline constexpr const char* TsN_Increment = kTsNameBlock + 4029;
inline constexpr const char* TsN_increment = kTsNameBlock + 4039;
inline constexpr const char* TsN_IndexBased = kTsNameBlock + 4049;
inline constexpr const char* TsN_indexBased = kTsNameBlock + 4060;
inline constexpr const char* TsN_InitialDelay = kTsNameBlock + 4071;
inline constexpr const char* TsN_initialDelay = kTsNameBlock + 4084;
inline constexpr const char* TsN_inLineWith = kTsNameBlock + 4097;
inline constexpr const char* TsN_InLineWith = kTsNameBlock + 4108;
inline constexpr const char* TsN_input = kTsNameBlock + 4119;
inline constexpr const char* TsN_Input = kTsNameBlock + 4125;
inline constexpr const char* TsN_InsensitiveForeground = kTsNameBlock + 4131;
inline constexpr const char* TsN_insensitiveForeground = kTsNameBlock + 4153;
inline constexpr const char* TsN_InsensitiveImage = kTsNameBlock + 4175;
inline constexpr const char* TsN_insensitiveImage = kTsNameBlock + 4192;
inline constexpr const char* TsN_InsertBefore = kTsNameBlock + 4209;
inline constexpr const char* TsN_insertBefore = kTsNameBlock + 4222;
inline constexpr const char* TsN_InsertCursor = kTsNameBlock + 4235;
inline constexpr const char* TsN_insertCursor = kTsNameBlock + 4248;
inline constexpr const char* TsN_InsertPosition = kTsNameBlock + 4261;
inline constexpr const char* TsN_insertPosition = kTsNameBlock + 4276;
inline constexpr const char* TsN_InsideParent = kTsNameBlock + 4291;
inline constexpr const char* TsN_insideParent = kTsNameBlock + 4304;
inline constexpr const char* TsN_Int = kTsNameBlock + 4317;
inline constexpr const char* TsN_Interrupt = kTsNameBlock + 4321;
inline constexpr const char* TsN_interrupt = kTsNameBlock + 4331;
inline constexpr const char* TsN_InvertImage = kTsNameBlock + 4341;
inline constexpr const char* TsN_invertImage = kTsNameBlock + 4353;
inline constexpr const char* TsN_IsPassword = kTsNameBlock + 4365;
inline constexpr const char* TsN_isPassword = kTsNameBlock + 4376;
inline constexpr const char* TsN_IsRadioButton = kTsNameBlock + 4387;
inline constexpr const char* TsN_isRadioButton = kTsNameBlock + 4401;
inline constexpr const char* TsN_ItemCount = kTsNameBlock + 4415;
inline constexpr const char* TsN_itemCount = kTsNameBlock + 4425;
inline constexpr const char* TsN_ItemId = kTsNameBlock + 4435;
inline constexpr const char* TsN_ItemPosition = kTsNameBlock + 4442;
inline constexpr const char* TsN_itemPosition = kTsNameBlock + 4455;
inline constexpr const char* TsN_Justification = kTsNameBlock + 4468;
inline constexpr const char* TsN_justification = kTsNameBlock + 4482;
inline constexpr const char* TsN_KeypressEvent = kTsNameBlock + 4496;
inline constexpr const char* TsN_keypressEvent = kTsNameBlock + 4510;
inline constexpr const char* TsN_Label = kTsNameBlock + 4524;
inline constexpr const char* TsN_label = kTsNameBlock + 4530;
inline constexpr const char* TsN_LabelEvery = kTsNameBlock + 4536;
inline constexpr const char* TsN_labelEvery = kTsNameBlock + 4547;
inline constexpr const char* TsN_Labels = kTsNameBlock + 4558;
inline constexpr const char* TsN_labels = kTsNameBlock + 4565;
inline constexpr const char* TsN_LabelStyle = kTsNameBlock + 4572;
inline constexpr const char* TsN_labelStyle = kTsNameBlock + 4583;
inline constexpr const char* TsN_LabelText = kTsNameBlock + 4594;
inline constexpr const char* TsN_labelText = kTsNameBlock + 4604;
inline constexpr const char* TsN_LeftBitmap = kTsNameBlock + 4614;
inline constexpr const char* TsN_leftBitmap = kTsNameBlock + 4625;
inline constexpr const char* TsN_LeftTitle = kTsNameBlock + 4636;
inline constexpr const char* TsN_leftTitle = kTsNameBlock + 4646;
inline constexpr const char* TsN_LeftTitleStyle = kTsNameBlock + 4656;
inline constexpr const char* TsN_leftTitleStyle = kTsNameBlock + 4671;
inline constexpr const char* TsN_LegendPos = kTsNameBlock + 4686;
inline constexpr const char* TsN_legendPos = kTsNameBlock + 4696;
inline constexpr const char* TsN_LegendSize = kTsNameBlock + 4706;
inline constexpr const char* TsN_legendSize = kTsNameBlock + 4717;
inline constexpr const char* TsN_LegendStyle = kTsNameBlock + 4728;
inline constexpr const char* TsN_legendStyle = kTsNameBlock + 4740;
inline constexpr const char* TsN_LegendText = kTsNameBlock + 4752;
inline constexpr const char* TsN_legendText = kTsNameBlock + 4763;
inline constexpr const char* TsN_Length = kTsNameBlock + 4774;
inline constexpr const char* TsN_length = kTsNameBlock + 4781;
inline constexpr const char* TsN_HighlightSelection = kTsNameBlock + 4788;
inline constexpr const char* TsN_highlightSelection = kTsNameBlock + 4807;
inline constexpr const char* TsN_LineStyle = kTsNameBlock + 4826;
inline constexpr const char* TsN_LineHeight = kTsNameBlock + 4836;
inline constexpr const char* TsN_lineHeight = kTsNameBlock + 4847;
inline constexpr const char* TsN_LineStats = kTsNameBlock + 4858;
inline constexpr const char* TsN_lineStats = kTsNameBlock + 4868;
inline constexpr const char* TsN_Long = kTsNameBlock + 4878;
inline constexpr const char* TsN_LongArray = kTsNameBlock + 4883;
inline constexpr const char* TsN_LoseSelectionCallback = kTsNameBlock + 4893;
inline constexpr const char* TsN_loseSelectionCallback = kTsNameBlock + 4915;
inline constexpr const char* TsN_Magenta = kTsNameBlock + 4937;
inline constexpr const char* TsN_magenta = kTsNameBlock + 4945;
inline constexpr const char* TsN_MappedWhenManaged = kTsNameBlock + 4953;
inline constexpr const char* TsN_mappedWhenManaged = kTsNameBlock + 4971;
inline constexpr const char* TsN_MarginBottom = kTsNameBlock + 4989;
inline constexpr const char* TsN_marginBottom = kTsNameBlock + 5002;
inline constexpr const char* TsN_MarginLeft = kTsNameBlock + 5015;
inline constexpr const char* TsN_marginLeft = kTsNameBlock + 5026;
inline constexpr const char* TsN_MarginRight = kTsNameBlock + 5037;
inline constexpr const char* TsN_marginRight = kTsNameBlock + 5049;
inline constexpr const char* TsN_MarginTop = kTsNameBlock + 5061;
inline constexpr const char* TsN_marginTop = kTsNameBlock + 5071;
inline constexpr const char* TsN_MaxColumns = kTsNameBlock + 5081;
inline constexpr const char* TsN_maxColumns = kTsNameBlock + 5092;
inline constexpr const char* TsN_MaxHeight = kTsNameBlock + 5103;
inline constexpr const char* TsN_maxHeight = kTsNameBlock + 5113;
inline constexpr const char* TsN_Maximum = kTsNameBlock + 5123;
inline constexpr const char* TsN_maximum = kTsNameBlock + 5131;
inline constexpr const char* TsN_MaxLength = kTsNameBlock + 5139;
inline constexpr const char* TsN_maxLength = kTsNameBlock + 5149;
inline constexpr const char* TsN_MaxRows = kTsNameBlock + 5159;
inline constexpr const char* TsN_maxRows = kTsNameBlock + 5167;
inline constexpr const char* TsN_MaxWidth = kTsNameBlock + 5175;
inline constexpr const char* TsN_maxWidth = kTsNameBlock + 5184;
inline constexpr const char* TsN_MaxWindowSize = kTsNameBlock + 5193;
inline constexpr const char* TsN_maxWindowSize = kTsNameBlock + 5207;
inline constexpr const char* TsN_Menu = kTsNameBlock + 5221;
inline constexpr const char* TsN_menu = kTsNameBlock + 5226;
inline constexpr const char* TsN_MenuData = kTsNameBlock + 5231;
inline constexpr const char* TsN_menuData = kTsNameBlock + 5240;
inline constexpr const char* TsN_MenuId = kTsNameBlock + 5249;
inline constexpr const char* TsN_menuId = kTsNameBlock + 5256;
inline constexpr const char* TsN_MinColumns = kTsNameBlock + 5263;
inline constexpr const char* TsN_minColumns = kTsNameBlock + 5274;
inline constexpr const char* TsN_MinHeight = kTsNameBlock + 5285;
inline constexpr const char* TsN_minHeight = kTsNameBlock + 5295;
inline constexpr const char* TsN_Minimum = kTsNameBlock + 5305;
inline constexpr const char* TsN_minimum = kTsNameBlock + 5313;
inline constexpr const char* TsN_MinRows = kTsNameBlock + 5321;
inline constexpr const char* TsN_minRows = kTsNameBlock + 5329;
inline constexpr const char* TsN_MinWidth = kTsNameBlock + 5337;
inline constexpr const char* TsN_minWidth = kTsNameBlock + 5346;
inline constexpr const char* TsN_MinWindowSize = kTsNameBlock + 5355;
inline constexpr const char* TsN_minWindowSize = kTsNameBlock + 5369;
inline constexpr const char* TsN_Mirror = kTsNameBlock + 5383;
inline constexpr const char* TsN_mirror = kTsNameBlock + 5390;
inline constexpr const char* TsN_Mnemonic = kTsNameBlock + 5397;
inline constexpr const char* TsN_mnemonic = kTsNameBlock + 5406;
inline constexpr const char* TsN_Modal = kTsNameBlock + 5415;
inline constexpr const char* TsN_modal = kTsNameBlock + 5421;
inline constexpr const char* TsN_Mode = kTsNameBlock + 5427;
inline constexpr const char* TsN_mode = kTsNameBlock + 5432;
inline constexpr const char* TsN_Modified = kTsNameBlock + 5437;
inline constexpr const char* TsN_modified = kTsNameBlock + 5446;
inline constexpr const char* TsN_MoveFocus = kTsNameBlock + 5455;
inline constexpr const char* TsN_moveFocus = kTsNameBlock + 5465;
inline constexpr const char* TsN_MultiInstance = kTsNameBlock + 5475;
inline constexpr const char* TsN_multiInstance = kTsNameBlock + 5489;
inline constexpr const char* TsN_MultiLine = kTsNameBlock + 5503;
inline constexpr const char* TsN_multiLine = kTsNameBlock + 5513;
inline constexpr const char* TsN_Name = kTsNameBlock + 5523;
inline constexpr const char* TsN_name = kTsNameBlock + 5528;
inline constexpr const char* TsN_NativeData = kTsNameBlock + 5533;
inline constexpr const char* TsN_nativeData = kTsNameBlock + 5544;
inline constexpr const char* TsN_NumChildren = kTsNameBlock + 5555;
inline constexpr const char* TsN_numChildren = kTsNameBlock + 5567;
inline constexpr const char* TsN_NumColumns = kTsNameBlock + 5579;
inline constexpr const char* TsN_numColumns = kTsNameBlock + 5590;
inline constexpr const char* TsN_NumPoints = kTsNameBlock + 5601;
inline constexpr const char* TsN_numPoints = kTsNameBlock + 5611;
inline constexpr const char* TsN_NumRows = kTsNameBlock + 5621;
inline constexpr const char* TsN_numRows = kTsNameBlock + 5629;
inline constexpr const char* TsN_NumSets = kTsNameBlock + 5637;
inline constexpr const char* TsN_numSets = kTsNameBlock + 5645;
inline constexpr const char* TsN_Object = kTsNameBlock + 5653;
inline constexpr const char* TsN_object = kTsNameBlock + 5660;
inline constexpr const char* TsN_ObjectList = kTsNameBlock + 5667;
inline constexpr const char* TsN_objectList = kTsNameBlock + 5678;
inline constexpr const char* TsN_ObjectName = kTsNameBlock + 5689;
inline constexpr const char* TsN_objectName = kTsNameBlock + 5700;
inline constexpr const char* TsN_Offset = kTsNameBlock + 5711;
inline constexpr const char* TsN_offset = kTsNameBlock + 5718;
inline constexpr const char* TsN_OleNotify = kTsNameBlock + 5725;
inline constexpr const char* TsN_oleNotify = kTsNameBlock + 5735;
inline constexpr const char* TsN_Orientation = kTsNameBlock + 5745;
inline constexpr const char* TsN_orientation = kTsNameBlock + 5757;
inline constexpr const char* TsN_OverrideRedirect = kTsNameBlock + 5769;
inline constexpr const char* TsN_overrideRedirect = kTsNameBlock + 5786;
inline constexpr const char* TsN_OverwriteCursor = kTsNameBlock + 5803;
inline constexpr const char* TsN_overwriteCursor = kTsNameBlock + 5819;
inline constexpr const char* TsN_Packing = kTsNameBlock + 5835;
inline constexpr const char* TsN_packing = kTsNameBlock + 5843;
inline constexpr const char* TsN_PageIncrement = kTsNameBlock + 5851;
inline constexpr const char* TsN_pageIncrement = kTsNameBlock + 5865;
inline constexpr const char* TsN_PageMode = kTsNameBlock + 5879;
inline constexpr const char* TsN_pageMode = kTsNameBlock + 5888;
inline constexpr const char* TsN_PasswordField = kTsNameBlock + 5897;
inline constexpr const char* TsN_passwordField = kTsNameBlock + 5911;
inline constexpr const char* TsN_Perspective = kTsNameBlock + 5925;
inline constexpr const char* TsN_perspective = kTsNameBlock + 5937;
inline constexpr const char* TsN_Pixmap = kTsNameBlock + 5949;
inline constexpr const char* TsN_pixmap = kTsNameBlock + 5956;
inline constexpr const char* TsN_PixmapHeight = kTsNameBlock + 5963;
inline constexpr const char* TsN_pixmapHeight = kTsNameBlock + 5976;
inline constexpr const char* TsN_PixmapWidth = kTsNameBlock + 5989;
inline constexpr const char* TsN_pixmapWidth = kTsNameBlock + 6001;
inline constexpr const char* TsN_Pointer = kTsNameBlock + 6013;
inline constexpr const char* TsN_PointerArray = kTsNameBlock + 6021;
inline constexpr const char* TsN_PopdownCallback = kTsNameBlock + 6034;
inline constexpr const char* TsN_popdownCallback = kTsNameBlock + 6050;
inline constexpr const char* TsN_PopupCallback = kTsNameBlock + 6066;
inline constexpr const char* TsN_popupCallback = kTsNameBlock + 6080;
inline constexpr const char* TsN_PopupChild = kTsNameBlock + 6094;
inline constexpr const char* TsN_popupChild = kTsNameBlock + 6105;
inline constexpr const char* TsN_Position = kTsNameBlock + 6116;
inline constexpr const char* TsN_PositionCallback = kTsNameBlock + 6125;
inline constexpr const char* TsN_positionCallback = kTsNameBlock + 6142;
inline constexpr const char* TsN_Positioning = kTsNameBlock + 6159;
inline constexpr const char* TsN_positioning = kTsNameBlock + 6171;
inline constexpr const char* TsN_PressCallback = kTsNameBlock + 6183;
inline constexpr const char* TsN_pressCallback = kTsNameBlock + 6197;
inline constexpr const char* TsN_Process = kTsNameBlock + 6211;
inline constexpr const char* TsN_process = kTsNameBlock + 6219;
inline constexpr const char* TsN_ProgId = kTsNameBlock + 6227;
inline constexpr const char* TsN_progId = kTsNameBlock + 6234;
inline constexpr const char* TsN_Protocol = kTsNameBlock + 6241;
inline constexpr const char* TsN_protocol = kTsNameBlock + 6250;
inline constexpr const char* TsN_Query = kTsNameBlock + 6259;
inline constexpr const char* TsN_query = kTsNameBlock + 6265;
inline constexpr const char* TsN_Range = kTsNameBlock + 6271;
inline constexpr const char* TsN_range = kTsNameBlock + 6277;
inline constexpr const char* TsN_ReadOnly = kTsNameBlock + 6283;
inline constexpr const char* TsN_ReadSize = kTsNameBlock + 6292;
inline constexpr const char* TsN_readSize = kTsNameBlock + 6301;
inline constexpr const char* TsN_Reason = kTsNameBlock + 6310;
inline constexpr const char* TsN_reason = kTsNameBlock + 6317;
inline constexpr const char* TsN_Red = kTsNameBlock + 6324;
inline constexpr const char* TsN_red = kTsNameBlock + 6328;
inline constexpr const char* TsN_RefCommand = kTsNameBlock + 6332;
inline constexpr const char* TsN_refCommand = kTsNameBlock + 6343;
inline constexpr const char* TsN_ReleaseCallback = kTsNameBlock + 6354;
inline constexpr const char* TsN_releaseCallback = kTsNameBlock + 6370;
inline constexpr const char* TsN_RepeatDelay = kTsNameBlock + 6386;
inline constexpr const char* TsN_repeatDelay = kTsNameBlock + 6398;
inline constexpr const char* TsN_ReserveHorizontalScrollbarArea = kTsNameBlock + 6410;
inline constexpr const char* TsN_reserveHorizontalScrollbarArea = kTsNameBlock + 6441;
inline constexpr const char* TsN_ReserveVerticalScrollbarArea = kTsNameBlock + 6472;
inline constexpr const char* TsN_reserveVerticalScrollbarArea = kTsNameBlock + 6501;
inline constexpr const char* TsN_Resizeable = kTsNameBlock + 6530;
inline constexpr const char* TsN_resizeable = kTsNameBlock + 6541;
inline constexpr const char* TsN_ResizeCallback = kTsNameBlock + 6552;
inline constexpr const char* TsN_resizeCallback = kTsNameBlock + 6567;
inline constexpr const char* TsN_ResizePolicy = kTsNameBlock + 6582;
inline constexpr const char* TsN_resizePolicy = kTsNameBlock + 6595;
inline constexpr const char* TsN_RestrictedSelect = kTsNameBlock + 6608;
inline constexpr const char* TsN_restrictedSelect = kTsNameBlock + 6625;
inline constexpr const char* TsN_ReturnCall = kTsNameBlock + 6642;
inline constexpr const char* TsN_returnCall = kTsNameBlock + 6653;
inline constexpr const char* TsN_ReturnString = kTsNameBlock + 6664;
inline constexpr const char* TsN_returnString = kTsNameBlock + 6677;
inline constexpr const char* TsN_RightTitle = kTsNameBlock + 6690;
inline constexpr const char* TsN_rightTitle = kTsNameBlock + 6701;
inline constexpr const char* TsN_RightTitleStyle = kTsNameBlock + 6712;
inline constexpr const char* TsN_rightTitleStyle = kTsNameBlock + 6728;
inline constexpr const char* TsN_RightToLeft = kTsNameBlock + 6744;
inline constexpr const char* TsN_rightToLeft = kTsNameBlock + 6756;
inline constexpr const char* TsN_Rotation = kTsNameBlock + 6768;
inline constexpr const char* TsN_rotation = kTsNameBlock + 6777;
inline constexpr const char* TsN_Row = kTsNameBlock + 6786;
inline constexpr const char* TsN_row = kTsNameBlock + 6790;
inline constexpr const char* TsN_RowHeader = kTsNameBlock + 6794;
inline constexpr const char* TsN_rowHeader = kTsNameBlock + 6804;
inline constexpr const char* TsN_RowHeight = kTsNameBlock + 6814;
inline constexpr const char* TsN_rowHeight = kTsNameBlock + 6824;
inline constexpr const char* TsN_Rows = kTsNameBlock + 6834;
inline constexpr const char* TsN_rows = kTsNameBlock + 6839;
inline constexpr const char* TsN_SaveUnder = kTsNameBlock + 6844;
inline constexpr const char* TsN_saveUnder = kTsNameBlock + 6854;
inline constexpr const char* TsN_Scrollbar = kTsNameBlock + 6864;
inline constexpr const char* TsN_scrollbar = kTsNameBlock + 6874;
inline constexpr const char* TsN_ScrollbarCallback = kTsNameBlock + 6884;
inline constexpr const char* TsN_scrollbarCallback = kTsNameBlock + 6902;
inline constexpr const char* TsN_ScrollbarPlacement = kTsNameBlock + 6920;
inline constexpr const char* TsN_scrollbarPlacement = kTsNameBlock + 6939;
inline constexpr const char* TsN_Selected = kTsNameBlock + 6958;
inline constexpr const char* TsN_selected = kTsNameBlock + 6967;
inline constexpr const char* TsN_SelectedId = kTsNameBlock + 6976;
inline constexpr const char* TsN_selectedId = kTsNameBlock + 6987;
inline constexpr const char* TsN_SelectionArray = kTsNameBlock + 6998;
inline constexpr const char* TsN_selectionArray = kTsNameBlock + 7013;
inline constexpr const char* TsN_SelectCallback = kTsNameBlock + 7028;
inline constexpr const char* TsN_selectCallback = kTsNameBlock + 7043;
inline constexpr const char* TsN_SelectionCallback = kTsNameBlock + 7058;
inline constexpr const char* TsN_selectionCallback = kTsNameBlock + 7076;
inline constexpr const char* TsN_SelectionCount = kTsNameBlock + 7094;
inline constexpr const char* TsN_selectionCount = kTsNameBlock + 7109;
inline constexpr const char* TsN_Sensitive = kTsNameBlock + 7124;
inline constexpr const char* TsN_sensitive = kTsNameBlock + 7134;
inline constexpr const char* TsN_Session = kTsNameBlock + 7144;
inline constexpr const char* TsN_session = kTsNameBlock + 7152;
inline constexpr const char* TsN_SetFocusCallback = kTsNameBlock + 7160;
inline constexpr const char* TsN_setFocusCallback = kTsNameBlock + 7177;
inline constexpr const char* TsN_ShadowThickness = kTsNameBlock + 7194;
inline constexpr const char* TsN_shadowThickness = kTsNameBlock + 7210;
inline constexpr const char* TsN_ShadowStyle = kTsNameBlock + 7226;
inline constexpr const char* TsN_shadowStyle = kTsNameBlock + 7238;
inline constexpr const char* TsN_Short = kTsNameBlock + 7250;
inline constexpr const char* TsN_ShowArrows = kTsNameBlock + 7256;
inline constexpr const char* TsN_showArrows = kTsNameBlock + 7267;
inline constexpr const char* TsN_ShowAsDefault = kTsNameBlock + 7278;
inline constexpr const char* TsN_showAsDefault = kTsNameBlock + 7292;
inline constexpr const char* TsN_ShowDisabledHorizontalScrollbar = kTsNameBlock + 7306;
inline constexpr const char* TsN_showDisabledHorizontalScrollbar = kTsNameBlock + 7338;
inline constexpr const char* TsN_ShowDisabledVerticalScrollbar = kTsNameBlock + 7370;
inline constexpr const char* TsN_showDisabledVerticalScrollbar = kTsNameBlock + 7400;
inline constexpr const char* TsN_ShowFocus = kTsNameBlock + 7430;
inline constexpr const char* TsN_showFocus = kTsNameBlock + 7440;
inline constexpr const char* TsN_ShowState = kTsNameBlock + 7450;
inline constexpr const char* TsN_showState = kTsNameBlock + 7460;
inline constexpr const char* TsN_size = kTsNameBlock + 7470;
inline constexpr const char* TsN_Size = kTsNameBlock + 7475;
inline constexpr const char* TsN_SliderLength = kTsNameBlock + 7480;
inline constexpr const char* TsN_sliderLength = kTsNameBlock + 7493;
inline constexpr const char* TsN_SliderSize = kTsNameBlock + 7506;
inline constexpr const char* TsN_sliderSize = kTsNameBlock + 7517;
inline constexpr const char* TsN_SliderValue = kTsNameBlock + 7528;
inline constexpr const char* TsN_sliderValue = kTsNameBlock + 7540;
inline constexpr const char* TsN_Space = kTsNameBlock + 7552;
inline constexpr const char* TsN_space = kTsNameBlock + 7558;
inline constexpr const char* TsN_SpaceBetween = kTsNameBlock + 7564;
inline constexpr const char* TsN_spaceBetween = kTsNameBlock + 7577;
inline constexpr const char* TsN_SpecialAction = kTsNameBlock + 7590;
inline constexpr const char* TsN_specialAction = kTsNameBlock + 7604;
inline constexpr const char* TsN_StartHelpMode = kTsNameBlock + 7618;
inline constexpr const char* TsN_startHelpMode = kTsNameBlock + 7632;
inline constexpr const char* TsN_StateList = kTsNameBlock + 7646;
inline constexpr const char* TsN_stateList = kTsNameBlock + 7656;
inline constexpr const char* TsN_Status = kTsNameBlock + 7666;
inline constexpr const char* TsN_status = kTsNameBlock + 7673;
inline constexpr const char* TsN_StatusInd = kTsNameBlock + 7680;
inline constexpr const char* TsN_statusInd = kTsNameBlock + 7690;
inline constexpr const char* TsN_StatusLength = kTsNameBlock + 7700;
inline constexpr const char* TsN_statusLength = kTsNameBlock + 7713;
inline constexpr const char* TsN_StatusPane = kTsNameBlock + 7726;
inline constexpr const char* TsN_statusPane = kTsNameBlock + 7737;
inline constexpr const char* TsN_StatusText = kTsNameBlock + 7748;
inline constexpr const char* TsN_statusText = kTsNameBlock + 7759;
inline constexpr const char* TsN_Stderr = kTsNameBlock + 7770;
inline constexpr const char* TsN_stderr = kTsNameBlock + 7777;
inline constexpr const char* TsN_Stdin = kTsNameBlock + 7784;
inline constexpr const char* TsN_stdin = kTsNameBlock + 7790;
inline constexpr const char* TsN_Stdout = kTsNameBlock + 7796;
inline constexpr const char* TsN_stdout = kTsNameBlock + 7803;
inline constexpr const char* TsN_String = kTsNameBlock + 7810;
inline constexpr const char* TsN_string = kTsNameBlock + 7817;
inline constexpr const char* TsN_StringArray = kTsNameBlock + 7824;
inline constexpr const char* TsN_stringArray = kTsNameBlock + 7836;
inline constexpr const char* TsN_superCursorShape = kTsNameBlock + 7848;
inline constexpr const char* TsN_Synchronized = kTsNameBlock + 7865;
inline constexpr const char* TsN_synchronized = kTsNameBlock + 7878;
inline constexpr const char* TsN_Table = kTsNameBlock + 7891;
inline constexpr const char* TsN_table = kTsNameBlock + 7897;
inline constexpr const char* TsN_Text = kTsNameBlock + 7903;
inline constexpr const char* TsN_text = kTsNameBlock + 7908;
inline constexpr const char* TsN_Thickness = kTsNameBlock + 7913;
inline constexpr const char* TsN_thickness = kTsNameBlock + 7923;
inline constexpr const char* TsN_TickStyle = kTsNameBlock + 7933;
inline constexpr const char* TsN_tickStyle = kTsNameBlock + 7943;
inline constexpr const char* TsN_TickFreq = kTsNameBlock + 7953;
inline constexpr const char* TsN_tickFreq = kTsNameBlock + 7962;
inline constexpr const char* TsN_ThisPoint = kTsNameBlock + 7971;
inline constexpr const char* TsN_thisPoint = kTsNameBlock + 7981;
inline constexpr const char* TsN_ThisSet = kTsNameBlock + 7991;
inline constexpr const char* TsN_thisSet = kTsNameBlock + 7999;
inline constexpr const char* TsN_Title = kTsNameBlock + 8007;
inline constexpr const char* TsN_title = kTsNameBlock + 8013;
inline constexpr const char* TsN_Today = kTsNameBlock + 8019;
inline constexpr const char* TsN_today = kTsNameBlock + 8025;
inline constexpr const char* TsN_ToggleBehavior = kTsNameBlock + 8031;
inline constexpr const char* TsN_toggleBehavior = kTsNameBlock + 8046;
inline constexpr const char* TsN_ToggleState = kTsNameBlock + 8061;
inline constexpr const char* TsN_toggleState = kTsNameBlock + 8073;
inline constexpr const char* TsN_ToolTip = kTsNameBlock + 8085;
inline constexpr const char* TsN_toolTip = kTsNameBlock + 8093;
inline constexpr const char* TsN_TopItem = kTsNameBlock + 8101;
inline constexpr const char* TsN_topItem = kTsNameBlock + 8109;
inline constexpr const char* TsN_TopShadowColor = kTsNameBlock + 8117;
inline constexpr const char* TsN_topShadowColor = kTsNameBlock + 8132;
inline constexpr const char* TsN_TopShadowPixmap = kTsNameBlock + 8147;
inline constexpr const char* TsN_topShadowPixmap = kTsNameBlock + 8163;
inline constexpr const char* TsN_Transient = kTsNameBlock + 8179;
inline constexpr const char* TsN_transient = kTsNameBlock + 8189;
inline constexpr const char* TsN_TransientFor = kTsNameBlock + 8199;
inline constexpr const char* TsN_transientFor = kTsNameBlock + 8212;
inline constexpr const char* TsN_TreeData = kTsNameBlock + 8225;
inline constexpr const char* TsN_treeData = kTsNameBlock + 8234;
inline constexpr const char* TsN_True3D = kTsNameBlock + 8243;
inline constexpr const char* TsN_true3D = kTsNameBlock + 8250;
inline constexpr const char* TsN_TypeList = kTsNameBlock + 8257;
inline constexpr const char* TsN_typeList = kTsNameBlock + 8266;
inline constexpr const char* TsN_UnrealizeCallback = kTsNameBlock + 8275;
inline constexpr const char* TsN_unrealizeCallback = kTsNameBlock + 8293;
inline constexpr const char* TsN_UnselectCallback = kTsNameBlock + 8311;
inline constexpr const char* TsN_unselectCallback = kTsNameBlock + 8328;
inline constexpr const char* TsN_UrlDetection = kTsNameBlock + 8345;
inline constexpr const char* TsN_urlDetection = kTsNameBlock + 8358;
inline constexpr const char* TsN_Verb = kTsNameBlock + 8371;
inline constexpr const char* TsN_verb = kTsNameBlock + 8376;
inline constexpr const char* TsN_VerticalIncrement = kTsNameBlock + 8381;
inline constexpr const char* TsN_verticalIncrement = kTsNameBlock + 8399;
inline constexpr const char* TsN_VerticalPageIncrement = kTsNameBlock + 8417;
inline constexpr const char* TsN_verticalPageIncrement = kTsNameBlock + 8439;
inline constexpr const char* TsN_Visible = kTsNameBlock + 8461;
inline constexpr const char* TsN_visible = kTsNameBlock + 8469;
inline constexpr const char* TsN_Void = kTsNameBlock + 8477;
inline constexpr const char* TsN_VpBorderWidth = kTsNameBlock + 8482;
inline constexpr const char* TsN_vpBorderWidth = kTsNameBlock + 8496;
inline constexpr const char* TsN_Vspace = kTsNameBlock + 8510;
inline constexpr const char* TsN_vspace = kTsNameBlock + 8517;
inline constexpr const char* TsN_White = kTsNameBlock + 8524;
inline constexpr const char* TsN_white = kTsNameBlock + 8530;
inline constexpr const char* TsN_Widget = kTsNameBlock + 8536;
inline constexpr const char* TsN_WidgetGroup = kTsNameBlock + 8543;
inline constexpr const char* TsN_widgetGroup = kTsNameBlock + 8555;
inline constexpr const char* TsN_WidgetList = kTsNameBlock + 8567;
inline constexpr const char* TsN_Width = kTsNameBlock + 8578;
inline constexpr const char* TsN_width = kTsNameBlock + 8584;
inline constexpr const char* TsN_WidthInc = kTsNameBlock + 8590;
inline constexpr const char* TsN_widthInc = kTsNameBlock + 8599;
inline constexpr const char* TsN_WindowGroup = kTsNameBlock + 8608;
inline constexpr const char* TsN_windowGroup = kTsNameBlock + 8620;
inline constexpr const char* TsN_WindowType = kTsNameBlock + 8632;
inline constexpr const char* TsN_windowType = kTsNameBlock + 8643;
inline constexpr const char* TsN_WinGravity = kTsNameBlock + 8654;
inline constexpr const char* TsN_winGravity = kTsNameBlock + 8665;
inline constexpr const char* TsN_WordWrap = kTsNameBlock + 8676;
inline constexpr const char* TsN_wordWrap = kTsNameBlock + 8685;
inline constexpr const char* TsN_x = kTsNameBlock + 8694;
inline constexpr const char* TsN_y = kTsNameBlock + 8696;
inline constexpr const char* TsN_Yellow = kTsNameBlock + 8698;
inline constexpr const char* TsN_yellow = kTsNameBlock + 8705;
inline constexpr const char* TsN_YLabelText = kTsNameBlock + 8712;
inline constexpr const char* TsN_yLabelText = kTsNameBlock + 8723;
inline constexpr const char* TsN_ZLabelText = kTsNameBlock + 8734;
inline constexpr const char* TsN_zLabelText = kTsNameBlock + 8745;
inline constexpr const char* TsN_Zoom = kTsNameBlock + 8756;
inline constexpr const char* TsN_zoom = kTsNameBlock + 8761;
