// The class records of every kind of toolkit object, built at static
// construction: each class's own resource list (name, class, type, field,
// default) in the order its resources are initialised, the record with its
// superclass, and the table of all records. A resource a class lists again
// over a superclass's keeps its place in the merged order and takes the
// subclass's descriptor (ts_class.cpp builds the maps on first use).
//
// Defaults: a text is converted to the resource type; callback lists and
// counted values start empty (zeros); procedures are the address of a
// constant that holds them, copied as a value of the Function type.
#include "ts_classes.h"

namespace {
// The insertPosition resource takes its default by copying from an address, so the procedure has
// to sit in an object that can be pointed at. Composite's table hands over &kAppendProcedure; the
// copy then yields the function pointer held here. Giving the function itself as the default would
// make that copy read from the function's code instead of a pointer. Being a namespace-scope
// constant, it has static storage, so the address kept in the descriptor stays good for the whole
// run.
constexpr TsInsertPositionProc kAppendProcedure = &tsAppendInsertPosition;
// This is the counterpart of kAppendProcedure for the main frame, whose table lists insertPosition
// again with this address as the default. A main frame built without an insertPosition of its own
// therefore asks tsMainFrameInsertPosition, while the other composites ask tsAppendInsertPosition.
// Both constants must stand before the tables, since the constexpr descriptors take their
// addresses.
constexpr TsInsertPositionProc kMainFrameProcedure = &tsMainFrameInsertPosition;
}  // namespace

// Answers the index at which a new CHILD goes among a main frame's children. A bar menu gets 0
// whatever the number of children already there, so with three children present it still goes to
// the front; a second bar menu gets 0 as well. For a popup menu, any other kind of child or a null
// CHILD, the answer is that of tsAppendInsertPosition. It is reached through the insertPosition
// resource of the main frame, not by a direct call in this code.
Cardinal tsMainFrameInsertPosition(TsObjectRec* child) {
  // The null test comes first because both class tests go through the child. The popup menu record
  // names the bar menu record as its superclass, so a popup menu passes the first class test too;
  // without the second one it would also be sent to index 0. Both tests go by the class records
  // and not by names, so a new class derived from the bar menu takes position 0 unless it derives
  // from the popup menu.
  if (child && child->isSubclassOf(&tsBarMenuClassRec) &&
      !child->isSubclassOf(&tsPopupMenuClassRec))
    return 0;
  // Null lands here too, so the append procedure receives it unchanged and decides what to answer.
  // Calling it instead of repeating its rule keeps the main frame in step with the other
  // composites for ordinary children.
  return tsAppendInsertPosition(child);
}

// The descriptor tables stand between this macro and TS_RESOURCES_END, and a new table belongs
// there too. The last two arguments of an entry go together: the first tells how to read the
// second. With TsN_Immediate it is the value itself, as 100 for a slider's maximum; with
// TsN_String it is a text to convert, as "black" for a Color or "False" for a Boolean; with
// TsN_Callback it is 0 for an empty list; with TsN_Function it is the address to copy from. A
// mismatched pair would store the wrong kind of value.
TS_RESOURCES_BEGIN
// tsObjectClass
constexpr TsResource kObjectResources[] = {
    TS_RESOURCE(TsN_destroyCallback, TsN_Callback, TsN_Callback, TsObjectRec, destroyCallback,
                TsN_Callback, 0),
    TS_RESOURCE(TsN_rightToLeft, TsN_RightToLeft, TsN_Boolean, TsObjectRec, rightToLeft,
                TsN_Immediate, 0),
};
// TsApplicationObjectClassRec
constexpr TsResource kApplicationObjectResources[] = {
    TS_RESOURCE(TsN_appName, TsN_AppName, TsN_String, TsApplicationObjectRec, appName,
                TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_commandLine, TsN_CommandLine, TsN_String, TsApplicationObjectRec, commandLine,
                TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_directory, TsN_Directory, TsN_String, TsApplicationObjectRec, directory,
                TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_stdin, TsN_Stdin, TsN_String, TsApplicationObjectRec, stdinName, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_stdout, TsN_Stdout, TsN_String, TsApplicationObjectRec, stdoutName,
                TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_stderr, TsN_Stderr, TsN_String, TsApplicationObjectRec, stderrName,
                TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_label, TsN_Label, TsN_String, TsApplicationObjectRec, label, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_status, TsN_Status, TsN_Boolean, TsApplicationObjectRec, status, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_reason, TsN_Reason, TsN_Int, TsApplicationObjectRec, reason, TsN_Immediate, 0),
    TS_RESOURCE(TsN_exitCode, TsN_ExitCode, TsN_Int, TsApplicationObjectRec, exitCode,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_callback, TsN_Callback, TsN_Callback, TsApplicationObjectRec, callback,
                TsN_Callback, 0),
};
// TsCWinWidgetClassRec
constexpr TsResource kCWinWidgetResources[] = {
    TS_RESOURCE(TsN_process, TsN_Process, TsN_Int, TsCWinWidgetRec, process, TsN_Immediate, 0),
    TS_RESOURCE(TsN_object, TsN_Object, TsN_Int, TsCWinWidgetRec, object, TsN_Immediate, 0),
    TS_RESOURCE(TsN_context, TsN_Context, TsN_Widget, TsCWinWidgetRec, context, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_row, TsN_Row, TsN_Position, TsCWinWidgetRec, row, TsN_Immediate, 0),
    TS_RESOURCE(TsN_column, TsN_Column, TsN_Position, TsCWinWidgetRec, column, TsN_Immediate, 0),
    TS_RESOURCE(TsN_rows, TsN_Rows, TsN_Dimension, TsCWinWidgetRec, rows, TsN_Immediate, 0),
    TS_RESOURCE(TsN_columns, TsN_Columns, TsN_Dimension, TsCWinWidgetRec, columns, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_curRow, TsN_CurRow, TsN_Position, TsCWinWidgetRec, curRow, TsN_Immediate, 0),
    TS_RESOURCE(TsN_curColumn, TsN_CurColumn, TsN_Position, TsCWinWidgetRec, curColumn,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_attr, TsN_Attr, TsN_Dimension, TsCWinWidgetRec, attr, TsN_Immediate, 0),
    TS_RESOURCE(TsN_string, TsN_String, TsN_String, TsCWinWidgetRec, string, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_callback, TsN_Callback, TsN_Callback, TsCWinWidgetRec, callback, TsN_Callback,
                0),
};
// TsClipboardObjectClassRec
constexpr TsResource kClipboardObjectResources[] = {
    TS_RESOURCE(TsN_clipDataType, TsN_ClipDataType, TsN_Cardinal, TsClipboardObjectRec,
                clipDataType, TsN_Immediate, 0),
    TS_RESOURCE(TsN_data, TsN_Data, TsN_Void, TsClipboardObjectRec, data, TsN_Immediate, 0),
    TS_RESOURCE(TsN_fieldData, TsN_FieldData, TsN_Void, TsClipboardObjectRec, fieldData,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_size, TsN_Size, TsN_Cardinal, TsClipboardObjectRec, size, TsN_Immediate, 0),
    TS_RESOURCE(TsN_error, TsN_Error, TsN_Int, TsClipboardObjectRec, error, TsN_Immediate, -1),
    TS_RESOURCE(TsN_format, TsN_Format, TsN_Int, TsClipboardObjectRec, format, TsN_Immediate, 0),
    TS_RESOURCE(TsN_action, TsN_Action, TsN_Int, TsClipboardObjectRec, action, TsN_Immediate, 0),
};
// TsFileObjectClassRec
constexpr TsResource kFileObjectResources[] = {
    TS_RESOURCE(TsN_fileName, TsN_FileName, TsN_String, TsFileObjectRec, fileName, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_createMode, TsN_CreateMode, TsN_Cardinal, TsFileObjectRec, createMode,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_data, TsN_Data, TsN_Void, TsFileObjectRec, data, TsN_Immediate, 0),
    TS_RESOURCE(TsN_size, TsN_Size, TsN_Cardinal, TsFileObjectRec, size, TsN_Immediate, 0),
    TS_RESOURCE(TsN_readSize, TsN_ReadSize, TsN_Cardinal, TsFileObjectRec, readSize, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_error, TsN_Error, TsN_Int, TsFileObjectRec, error, TsN_Immediate, 0),
    TS_RESOURCE(TsN_appendMode, TsN_AppendMode, TsN_Boolean, TsFileObjectRec, appendMode,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_defaultFileExtension, TsN_DefaultFileExtension, TsN_String, TsFileObjectRec,
                defaultFileExtension, TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_dialogTitle, TsN_DialogTitle, TsN_String, TsFileObjectRec, dialogTitle,
                TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_dialogType, TsN_DialogType, TsN_Int, TsFileObjectRec, dialogType, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_directory, TsN_Directory, TsN_String, TsFileObjectRec, directory, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_fileFilter, TsN_FileFilter, TsN_String, TsFileObjectRec, fileFilter,
                TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_fileCount, TsN_FileCount, TsN_Int, TsFileObjectRec, fileCount, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_fileIndex, TsN_FileIndex, TsN_Int, TsFileObjectRec, fileIndex, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_flags, TsN_Flags, TsN_Int, TsFileObjectRec, flags, TsN_Immediate, 0),
    TS_RESOURCE(TsN_stringArray, TsN_StringArray, TsN_Void, TsFileObjectRec, stringArray,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_reason, TsN_Reason, TsN_Int, TsFileObjectRec, reason, TsN_Immediate, 0),
    TS_RESOURCE(TsN_fileFilterIndex, TsN_FileFilterIndex, TsN_Int, TsFileObjectRec, fileFilterIndex,
                TsN_Immediate, 0),
};
// TsHelpObjectClassRec
constexpr TsResource kHelpObjectResources[] = {
    TS_RESOURCE(TsN_fileName, TsN_FileName, TsN_String, TsHelpObjectRec, fileName, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_context, TsN_Context, TsN_Cardinal, TsHelpObjectRec, context, TsN_Immediate, 0),
    TS_RESOURCE(TsN_helpType, TsN_HelpType, TsN_Cardinal, TsHelpObjectRec, helpType, TsN_Immediate,
                1),
};
// TsOleObjectClassRec
constexpr TsResource kOleObjectResources[] = {
    TS_RESOURCE(TsN_callback, TsN_Callback, TsN_Callback, TsOleObjectRec, callback, TsN_Callback,
                0),
};
// TsOleAutomationClassRec
constexpr TsResource kOleAutomationResources[] = {
    TS_RESOURCE(TsN_dllName, TsN_DllName, TsN_String, TsOleAutomationRec, dllName, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_functionCall, TsN_FunctionCall, TsN_String, TsOleAutomationRec, functionCall,
                TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_functionCallVoid, TsN_FunctionCallVoid, TsN_Void, TsOleAutomationRec,
                functionCallVoid, TsN_Immediate, 0),
    TS_RESOURCE(TsN_returnString, TsN_ReturnString, TsN_String, TsOleAutomationRec, returnString,
                TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_returnCall, TsN_ReturnCall, TsN_Void, TsOleAutomationRec, returnCall,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_error, TsN_Error, TsN_Int, TsOleAutomationRec, error, TsN_Immediate, 0),
    TS_RESOURCE(TsN_binaryMode, TsN_BinaryMode, TsN_Boolean, TsOleAutomationRec, binaryMode,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_extendedEvents, TsN_ExtendedEvents, TsN_Boolean, TsOleAutomationRec,
                extendedEvents, TsN_Immediate, 0),
    TS_RESOURCE(TsN_reason, TsN_Reason, TsN_Int, TsOleAutomationRec, reason, TsN_Immediate, 0),
    TS_RESOURCE(TsN_extEventCallback, TsN_ExtEventCallback, TsN_Callback, TsOleAutomationRec,
                extEventCallback, TsN_Callback, 0),
};
// TsOleClassFactoryClassRec
constexpr TsResource kOleClassFactoryResources[] = {
    TS_RESOURCE(TsN_classId, TsN_ClassId, TsN_String, TsOleClassFactoryRec, classId, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_progId, TsN_ProgId, TsN_String, TsOleClassFactoryRec, progId, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_multiInstance, TsN_MultiInstance, TsN_Boolean, TsOleClassFactoryRec,
                multiInstance, TsN_Immediate, 0),
};
// TsOleServerClassRec
constexpr TsResource kOleServerResources[] = {
    TS_RESOURCE(TsN_process, TsN_Process, TsN_Int, TsOleServerRec, process, TsN_Immediate, 0),
    TS_RESOURCE(TsN_object, TsN_Object, TsN_Int, TsOleServerRec, object, TsN_Immediate, 0),
    TS_RESOURCE(TsN_maxWidth, TsN_MaxWidth, TsN_Dimension, TsOleServerRec, maxWidth, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_maxHeight, TsN_MaxHeight, TsN_Dimension, TsOleServerRec, maxHeight,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_progId, TsN_ProgId, TsN_String, TsOleServerRec, progId, TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_name, TsN_Name, TsN_String, TsOleServerRec, shellName, TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_classId, TsN_ClassId, TsN_String, TsOleServerRec, classId, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_appName, TsN_AppName, TsN_String, TsOleServerRec, appName, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_docName, TsN_DocName, TsN_String, TsOleServerRec, docName, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_oleNotify, TsN_OleNotify, TsN_Int, TsOleServerRec, oleNotify, TsN_Immediate, 0),
    TS_RESOURCE(TsN_modified, TsN_Modified, TsN_Boolean, TsOleServerRec, modified, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_nativeData, TsN_NativeData, TsN_Void, TsOleServerRec, nativeData, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_objectList, TsN_ObjectList, TsN_Void, TsOleServerRec, objectList, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_error, TsN_Error, TsN_Int, TsOleServerRec, error, TsN_Immediate, 0),
    TS_RESOURCE(TsN_callback, TsN_Callback, TsN_Callback, TsOleServerRec, callback, TsN_Callback,
                0),
};
// TsRectObjClassRec
constexpr TsResource kRectObjResources[] = {
    TS_RESOURCE(TsN_x, TsN_Position, TsN_Position, TsRectObjRec, x, TsN_Immediate, 0),
    TS_RESOURCE(TsN_y, TsN_Position, TsN_Position, TsRectObjRec, y, TsN_Immediate, 0),
    TS_RESOURCE(TsN_width, TsN_Width, TsN_Dimension, TsRectObjRec, width, TsN_Immediate, 0),
    TS_RESOURCE(TsN_height, TsN_Height, TsN_Dimension, TsRectObjRec, height, TsN_Immediate, 0),
    TS_RESOURCE(TsN_borderWidth, TsN_BorderWidth, TsN_Dimension, TsRectObjRec, borderWidth,
                TsN_Immediate, 0),
};
// TsWidgetClassRec
constexpr TsResource kWidgetResources[] = {
    TS_RESOURCE(TsN_background, TsN_Background, TsN_Color, TsWidgetRec, background, TsN_String,
                "TsDefaultBackground"),
    TS_RESOURCE(TsN_borderColor, TsN_BorderColor, TsN_Color, TsWidgetRec, borderColor, TsN_String,
                "black"),
    TS_RESOURCE(TsN_mappedWhenManaged, TsN_MappedWhenManaged, TsN_Boolean, TsWidgetRec,
                mappedWhenManaged, TsN_Immediate, 1),
    TS_RESOURCE(TsN_sensitive, TsN_Sensitive, TsN_Boolean, TsWidgetRec, sensitive, TsN_Immediate,
                1),
    TS_RESOURCE(TsN_ancestorSensitive, TsN_AncestorSensitive, TsN_Boolean, TsWidgetRec,
                ancestorSensitive, TsN_Immediate, 1),
    TS_RESOURCE(TsN_cursorShape, TsN_CursorShape, TsN_Int, TsWidgetRec, cursorShape, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_superCursorShape, TsN_CursorShape, TsN_Int, TsWidgetRec, superCursorShape,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_toolTip, TsN_ToolTip, TsN_String, TsWidgetRec, toolTip, TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_setFocusCallback, TsN_SetFocusCallback, TsN_Callback, TsWidgetRec,
                setFocusCallback, TsN_Callback, 0),
    TS_RESOURCE(TsN_changeFocusCallback, TsN_ChangeFocusCallback, TsN_Callback, TsWidgetRec,
                changeFocusCallback, TsN_Callback, 0),
    TS_RESOURCE(TsN_keypressEvent, TsN_KeypressEvent, TsN_Callback, TsWidgetRec, keypressEvent,
                TsN_Callback, 0),
    TS_RESOURCE(TsN_helpEvent, TsN_HelpEvent, TsN_Callback, TsWidgetRec, helpEvent, TsN_Callback,
                0),
    TS_RESOURCE(TsN_visible, TsN_Visible, TsN_Boolean, TsWidgetRec, visible, TsN_Immediate, 0),
    TS_RESOURCE(TsN_enabled, TsN_Enabled, TsN_Boolean, TsWidgetRec, enabled, TsN_Immediate, 1),
};
// TsBarMenuClassRec
constexpr TsResource kBarMenuResources[] = {
    TS_RESOURCE(TsN_menuData, TsN_MenuData, TsN_Void, TsBarMenuRec, menuData, TsN_Immediate, 0),
    TS_RESOURCE(TsN_callback, TsN_Callback, TsN_Callback, TsBarMenuRec, callback, TsN_Callback, 0),
    TS_RESOURCE(TsN_helpEvent, TsN_HelpEvent, TsN_Callback, TsBarMenuRec, helpEvent, TsN_Callback,
                0),
    TS_RESOURCE(TsN_cmdStateList, TsN_CmdStateList, TsN_LongArray, TsBarMenuRec, cmdStateList,
                TsN_Immediate, 0),
};
// TsCompositeClassRec
constexpr TsResource kCompositeResources[] = {
    TS_RESOURCE(TsN_children, TsN_ReadOnly, TsN_WidgetList, TsCompositeRec, children, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_numChildren, TsN_ReadOnly, TsN_Cardinal, TsCompositeRec, numChildren,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_insertPosition, TsN_InsertPosition, TsN_Function, TsCompositeRec,
                insertPosition, TsN_Function, &kAppendProcedure),
};
// TsBaseWidgetClassRec
constexpr TsResource kBaseWidgetResources[] = {
    TS_RESOURCE(TsN_rows, TsN_Rows, TsN_Dimension, TsBaseWidgetRec, rows, TsN_Immediate, 0),
    TS_RESOURCE(TsN_columns, TsN_Columns, TsN_Dimension, TsBaseWidgetRec, columns, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_minRows, TsN_MinRows, TsN_Dimension, TsBaseWidgetRec, minRows, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_minColumns, TsN_MinColumns, TsN_Dimension, TsBaseWidgetRec, minColumns,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_maxRows, TsN_MaxRows, TsN_Dimension, TsBaseWidgetRec, maxRows, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_maxColumns, TsN_MaxColumns, TsN_Dimension, TsBaseWidgetRec, maxColumns,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_fontWidth, TsN_FontWidth, TsN_Short, TsBaseWidgetRec, fontWidth, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_fontHeight, TsN_FontHeight, TsN_Short, TsBaseWidgetRec, fontHeight,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_fontSet80, TsN_FontSet, TsN_FontSet, TsBaseWidgetRec, fontSet80, TsN_String,
                "TsDefaultFontSetFixed"),
    TS_RESOURCE(TsN_fontSet132, TsN_FontSet, TsN_FontSet, TsBaseWidgetRec, fontSet132, TsN_String,
                "TsDefaultFontSetFixed"),
    TS_RESOURCE(TsN_colorTable, TsN_ColorTable, TsN_Pointer, TsBaseWidgetRec, colorTable,
                TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_flags, TsN_Flags, TsN_Int, TsBaseWidgetRec, flags, TsN_Immediate, 0),
};
// TsSConstraintClassRec
constexpr TsResource kSConstraintResources[] = {
    TS_RESOURCE(TsN_size, TsN_Size, TsN_Dimension, TsSConstraintWidgetRec, size, TsN_Immediate,
                100),
    TS_RESOURCE(TsN_orientation, TsN_Orientation, TsN_Orientation, TsSConstraintWidgetRec,
                orientation, TsN_Immediate, 1),
    TS_RESOURCE(TsN_minWidth, TsN_MinWidth, TsN_Dimension, TsSConstraintWidgetRec, minWidth,
                TsN_Immediate, 1),
    TS_RESOURCE(TsN_minHeight, TsN_MinHeight, TsN_Dimension, TsSConstraintWidgetRec, minHeight,
                TsN_Immediate, 1),
};
// TsSliderClassRec
constexpr TsResource kSliderResources[] = {
    TS_RESOURCE(TsN_minimum, TsN_Minimum, TsN_Int, TsSliderWidgetRec, minimum, TsN_Immediate, 0),
    TS_RESOURCE(TsN_maximum, TsN_Maximum, TsN_Int, TsSliderWidgetRec, maximum, TsN_Immediate, 100),
    TS_RESOURCE(TsN_sliderValue, TsN_SliderValue, TsN_Int, TsSliderWidgetRec, sliderValue,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_scrollbarCallback, TsN_ScrollbarCallback, TsN_Callback, TsSliderWidgetRec,
                scrollbarCallback, TsN_Callback, 0),
};
// These are constraint resources: mirror is stored in a TsSliderConstraints record and not in the
// slider's own widget record, which is why it can't stand in kSliderResources. The slider's class
// record receives this table through a second pointer and count after its ordinary ones. No other
// class here passes such a table. An entry added here must name a field of TsSliderConstraints,
// since the field is located relative to that type.
constexpr TsResource kSliderConstraints[] = {
    TS_RESOURCE(TsN_mirror, TsN_Mirror, TsN_String, TsSliderConstraints, mirror, TsN_Immediate,
                nullptr),
};
// TsFrameClassRec
constexpr TsResource kFrameResources[] = {
    TS_RESOURCE(TsN_shadowStyle, TsN_ShadowStyle, TsN_ShadowStyle, TsFrameWidgetRec, shadowStyle,
                TsN_Immediate, 1),
    TS_RESOURCE(TsN_label, TsN_Label, TsN_String, TsFrameWidgetRec, label, TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_fontSet, TsN_FontSet, TsN_FontSet, TsFrameWidgetRec, fontSet, TsN_String,
                "TsDefaultFontSet"),
};
// TsGWinWidgetClassRec
constexpr TsResource kGWinWidgetResources[] = {
    TS_RESOURCE(TsN_gridX, TsN_GridX, TsN_Position, TsGWinWidgetRec, gridX, TsN_Immediate, 0),
    TS_RESOURCE(TsN_gridY, TsN_GridY, TsN_Position, TsGWinWidgetRec, gridY, TsN_Immediate, 0),
    TS_RESOURCE(TsN_gridWidth, TsN_GridWidth, TsN_Dimension, TsGWinWidgetRec, gridWidth,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_gridHeight, TsN_GridHeight, TsN_Dimension, TsGWinWidgetRec, gridHeight,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_gridColor, TsN_GridColor, TsN_Color, TsGWinWidgetRec, gridColor, TsN_String,
                "black"),
    TS_RESOURCE(TsN_gridStyle, TsN_GridStyle, TsN_LineStyle, TsGWinWidgetRec, gridStyle,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_backgroundMode, TsN_BackgroundMode, TsN_BackgroundMode, TsGWinWidgetRec,
                backgroundMode, TsN_Immediate, 0xFFFFFFFFu),
    TS_RESOURCE(TsN_callback, TsN_Callback, TsN_Callback, TsGWinWidgetRec, callback, TsN_Callback,
                0),
    TS_RESOURCE(TsN_popupCallback, TsN_Callback, TsN_Callback, TsGWinWidgetRec, popupCallback,
                TsN_Callback, 0),
};
// TsMainWidgetClassRec
constexpr TsResource kMainWidgetResources[] = {
    TS_RESOURCE(TsN_commandStrings, TsN_CommandStrings, TsN_Void, TsMainWidgetRec, commandStrings,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_cmdStateList, TsN_CmdStateList, TsN_LongArray, TsMainWidgetRec, cmdStateList,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_objectName, TsN_ObjectName, TsN_String, TsMainWidgetRec, objectName,
                TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_moveFocus, TsN_MoveFocus, TsN_Long, TsMainWidgetRec, moveFocus, TsN_Immediate,
                0),
};
// TsShellClassRec
constexpr TsResource kShellResources[] = {
    TS_RESOURCE(TsN_x, TsN_Position, TsN_Position, TsShellWidgetRec, x, TsN_Immediate, 0x80000000u),
    TS_RESOURCE(TsN_y, TsN_Position, TsN_Position, TsShellWidgetRec, y, TsN_Immediate, 0x80000000u),
    TS_RESOURCE(TsN_allowShellResize, TsN_AllowShellResize, TsN_Boolean, TsShellWidgetRec,
                allowShellResize, TsN_Immediate, 0),
    TS_RESOURCE(TsN_overrideRedirect, TsN_OverrideRedirect, TsN_Boolean, TsShellWidgetRec,
                overrideRedirect, TsN_Immediate, 0),
    TS_RESOURCE(TsN_saveUnder, TsN_SaveUnder, TsN_Boolean, TsShellWidgetRec, saveUnder,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_iconic, TsN_Iconic, TsN_Boolean, TsShellWidgetRec, iconic, TsN_Immediate, 0),
    TS_RESOURCE(TsN_dialog, TsN_Dialog, TsN_Boolean, TsShellWidgetRec, dialog, TsN_Immediate, 0),
    TS_RESOURCE(TsN_helpButton, TsN_HelpButton, TsN_Boolean, TsShellWidgetRec, helpButton,
                TsN_Immediate, 1),
    TS_RESOURCE(TsN_resizeable, TsN_Resizeable, TsN_Boolean, TsShellWidgetRec, resizeable,
                TsN_Immediate, 1),
    TS_RESOURCE(TsN_modal, TsN_Modal, TsN_Boolean, TsShellWidgetRec, modal, TsN_Immediate, 0),
    TS_RESOURCE(TsN_insideParent, TsN_InsideParent, TsN_Boolean, TsShellWidgetRec, insideParent,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_close, TsN_Close, TsN_Boolean, TsShellWidgetRec, close, TsN_Immediate, 1),
    TS_RESOURCE(TsN_pageMode, TsN_PageMode, TsN_Boolean, TsShellWidgetRec, pageMode, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_extendedEvents, TsN_ExtendedEvents, TsN_Boolean, TsShellWidgetRec,
                extendedEventsFlag, TsN_Immediate, 0),
    TS_RESOURCE(TsN_createPopupChildProc, TsN_CreatePopupChildProc, TsN_Function, TsShellWidgetRec,
                createPopupChildProc, TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_startHelpMode, TsN_StartHelpMode, TsN_Boolean, TsShellWidgetRec, startHelpMode,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_company, TsN_Company, TsN_Long, TsShellWidgetRec, company, TsN_Immediate, 0),
    TS_RESOURCE(TsN_table, TsN_Table, TsN_String, TsShellWidgetRec, table, TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_name, TsN_Name, TsN_String, TsShellWidgetRec, shellName, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_boxWidth, TsN_BoxWidth, TsN_Dimension, TsShellWidgetRec, boxWidth,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_boxHeight, TsN_BoxHeight, TsN_Dimension, TsShellWidgetRec, boxHeight,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_showState, TsN_ShowState, TsN_ShowState, TsShellWidgetRec, showState,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_popdownCallback, TsN_Callback, TsN_Callback, TsShellWidgetRec, popdownCallback,
                TsN_Callback, 0),
    TS_RESOURCE(TsN_popupCallback, TsN_Callback, TsN_Callback, TsShellWidgetRec, popupCallback,
                TsN_Callback, 0),
    TS_RESOURCE(TsN_closeCallback, TsN_Callback, TsN_Callback, TsShellWidgetRec, closeCallback,
                TsN_Callback, 0),
    TS_RESOURCE(TsN_positionCallback, TsN_Callback, TsN_Callback, TsShellWidgetRec,
                positionCallback, TsN_Callback, 0),
};
// TsMessageBoxClassRec
constexpr TsResource kMessageBoxResources[] = {
    TS_RESOURCE(TsN_title, TsN_Title, TsN_String, TsMessageBoxWidgetRec, titleText, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_string, TsN_String, TsN_String, TsMessageBoxWidgetRec, string, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_buttons, TsN_Buttons, TsN_LongArray, TsMessageBoxWidgetRec, buttons,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_defaultButton, TsN_DefaultButton, TsN_Int, TsMessageBoxWidgetRec, defaultButton,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_buttonNames, TsN_ButtonNames, TsN_String, TsMessageBoxWidgetRec, buttonNames,
                TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_pixmap, TsN_Pixmap, TsN_Int, TsMessageBoxWidgetRec, pixmap, TsN_Immediate, 0),
    TS_RESOURCE(TsN_image, TsN_Image, TsN_Pointer, TsMessageBoxWidgetRec, image, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_selectCallback, TsN_SelectCallback, TsN_Callback, TsMessageBoxWidgetRec,
                selectCallback, TsN_Callback, 0),
};
// TsWMShellClassRec
constexpr TsResource kWMShellResources[] = {
    TS_RESOURCE(TsN_title, TsN_Title, TsN_String, TsWMShellWidgetRec, titleText, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_minWidth, TsN_MinWidth, TsN_Dimension, TsWMShellWidgetRec, minWidth,
                TsN_Immediate, 0xFFFFFFFFu),
    TS_RESOURCE(TsN_minHeight, TsN_MinHeight, TsN_Dimension, TsWMShellWidgetRec, minHeight,
                TsN_Immediate, 0xFFFFFFFFu),
    TS_RESOURCE(TsN_maxWidth, TsN_MaxWidth, TsN_Dimension, TsWMShellWidgetRec, maxWidth,
                TsN_Immediate, 0xFFFFFFFFu),
    TS_RESOURCE(TsN_maxHeight, TsN_MaxHeight, TsN_Dimension, TsWMShellWidgetRec, maxHeight,
                TsN_Immediate, 0xFFFFFFFFu),
    TS_RESOURCE(TsN_baseWidth, TsN_BaseWidth, TsN_Dimension, TsWMShellWidgetRec, baseWidth,
                TsN_Immediate, 0xFFFFFFFFu),
    TS_RESOURCE(TsN_baseHeight, TsN_BaseHeight, TsN_Dimension, TsWMShellWidgetRec, baseHeight,
                TsN_Immediate, 0xFFFFFFFFu),
    TS_RESOURCE(TsN_widthInc, TsN_WidthInc, TsN_Dimension, TsWMShellWidgetRec, widthInc,
                TsN_Immediate, 0xFFFFFFFFu),
    TS_RESOURCE(TsN_heightInc, TsN_HeightInc, TsN_Dimension, TsWMShellWidgetRec, heightInc,
                TsN_Immediate, 0xFFFFFFFFu),
    TS_RESOURCE(TsN_transient, TsN_Transient, TsN_Boolean, TsWMShellWidgetRec, transient,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_widgetGroup, TsN_WidgetGroup, TsN_Widget, TsWMShellWidgetRec, widgetGroup,
                TsN_Immediate, nullptr),
};
// TsTopLevelShellClassRec
constexpr TsResource kTopLevelShellResources[] = {
    TS_RESOURCE(TsN_iconName, TsN_IconName, TsN_String, TsTopLevelShellWidgetRec, iconNameText,
                TsN_Immediate, nullptr),
};
// TsMFrameClassRec
constexpr TsResource kMFrameResources[] = {
    TS_RESOURCE(TsN_insertPosition, TsN_InsertPosition, TsN_Function, TsMFrameWidgetRec,
                insertPosition, TsN_Function, &kMainFrameProcedure),
    TS_RESOURCE(TsN_menu, TsN_Menu, TsN_Widget, TsMFrameWidgetRec, menu, TsN_Immediate, nullptr),
};
// TsRowColClassRec
constexpr TsResource kRowColResources[] = {
    TS_RESOURCE(TsN_vspace, TsN_Vspace, TsN_Dimension, TsRowColWidgetRec, vspace, TsN_Immediate, 0),
    TS_RESOURCE(TsN_hspace, TsN_Hspace, TsN_Dimension, TsRowColWidgetRec, hspace, TsN_Immediate, 0),
    TS_RESOURCE(TsN_fixedDimension, TsN_FixedDimension, TsN_Orientation, TsRowColWidgetRec,
                fixedDimension, TsN_Immediate, 1),
    TS_RESOURCE(TsN_packing, TsN_Packing, TsN_Packing, TsRowColWidgetRec, packing, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_justification, TsN_Justification, TsN_Justification, TsRowColWidgetRec,
                justification, TsN_Immediate, 3),
    TS_RESOURCE(TsN_numRows, TsN_NumRows, TsN_Short, TsRowColWidgetRec, numRows, TsN_Immediate, 1),
    TS_RESOURCE(TsN_numColumns, TsN_NumColumns, TsN_Short, TsRowColWidgetRec, numColumns,
                TsN_Immediate, 1),
};
// TsScrollWinClassRec
constexpr TsResource kScrollWinResources[] = {
    TS_RESOURCE(TsN_hasHorizontalScrollbar, TsN_HasHorizontalScrollbar, TsN_Boolean,
                TsScrollWinWidgetRec, hasHorizontalScrollbar, TsN_Immediate, 0),
    TS_RESOURCE(TsN_hasVerticalScrollbar, TsN_HasVerticalScrollbar, TsN_Boolean,
                TsScrollWinWidgetRec, hasVerticalScrollbar, TsN_Immediate, 0),
    TS_RESOURCE(TsN_space, TsN_Space, TsN_Dimension, TsScrollWinWidgetRec, space, TsN_Immediate, 0),
    TS_RESOURCE(TsN_childXPos, TsN_ChildXPos, TsN_Position, TsScrollWinWidgetRec, childXPos,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_childYPos, TsN_ChildYPos, TsN_Position, TsScrollWinWidgetRec, childYPos,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_increment, TsN_Increment, TsN_Int, TsScrollWinWidgetRec, increment,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_pageIncrement, TsN_PageIncrement, TsN_Int, TsScrollWinWidgetRec, pageIncrement,
                TsN_Immediate, 0),
};
// TsTabFrameClassRec
constexpr TsResource kTabFrameResources[] = {
    TS_RESOURCE(TsN_fixedWidth, TsN_FixedWidth, TsN_Boolean, TsTabFrameWidgetRec, fixedWidth,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_multiLine, TsN_MultiLine, TsN_Boolean, TsTabFrameWidgetRec, multiLine,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_selected, TsN_Selected, TsN_Cardinal, TsTabFrameWidgetRec, selected,
                TsN_Immediate, 1),
    TS_RESOURCE(TsN_string, TsN_String, TsN_String, TsTabFrameWidgetRec, string, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_fontSet, TsN_FontSet, TsN_FontSet, TsTabFrameWidgetRec, fontSet, TsN_String,
                "TsDefaultFontSet"),
    TS_RESOURCE(TsN_callback, TsN_Callback, TsN_Callback, TsTabFrameWidgetRec, callback,
                TsN_Callback, 0),
    TS_RESOURCE(TsN_highlightSelection, TsN_HighlightSelection, TsN_Boolean, TsTabFrameWidgetRec,
                highlightSelection, TsN_Immediate, 0),
    TS_RESOURCE(TsN_stateList, TsN_StateList, TsN_LongArray, TsTabFrameWidgetRec, stateList,
                TsN_Immediate, 0),
};
// TsWFocusClassRec
constexpr TsResource kWFocusResources[] = {
    TS_RESOURCE(TsN_focusIn, TsN_FocusIn, TsN_Callback, TsWFocusWidgetRec, focusIn, TsN_Callback,
                0),
    TS_RESOURCE(TsN_focusOut, TsN_FocusOut, TsN_Callback, TsWFocusWidgetRec, focusOut, TsN_Callback,
                0),
    TS_RESOURCE(TsN_setFocusCallback, TsN_SetFocusCallback, TsN_Callback, TsWFocusWidgetRec,
                setFocusCallback, TsN_Callback, 0),
};
// TsDAreaClassRec
constexpr TsResource kDAreaResources[] = {
    TS_RESOURCE(TsN_vspace, TsN_Vspace, TsN_Dimension, TsDAreaWidgetRec, vspace, TsN_Immediate, 0),
    TS_RESOURCE(TsN_hspace, TsN_Hspace, TsN_Dimension, TsDAreaWidgetRec, hspace, TsN_Immediate, 0),
    TS_RESOURCE(TsN_resizePolicy, TsN_ResizePolicy, TsN_ResizePolicy, TsDAreaWidgetRec,
                resizePolicy, TsN_Immediate, 1),
    TS_RESOURCE(TsN_resizeCallback, TsN_ResizeCallback, TsN_Callback, TsDAreaWidgetRec,
                resizeCallback, TsN_Callback, 0),
    TS_RESOURCE(TsN_specialAction, TsN_SpecialAction, TsN_Callback, TsDAreaWidgetRec, specialAction,
                TsN_Callback, 0),
};
// TsDateTimeClassRec
constexpr TsResource kDateTimeResources[] = {
    TS_RESOURCE(TsN_dateTimeStyle, TsN_DateTimeStyle, TsN_Long, TsDateTimeWidgetRec, dateTimeStyle,
                TsN_Immediate, 1),
    TS_RESOURCE(TsN_dateTimeOptions, TsN_DateTimeOptions, TsN_Long, TsDateTimeWidgetRec,
                dateTimeOptions, TsN_Immediate, 0),
    TS_RESOURCE(TsN_dateTimeFormat, TsN_DateTimeFormat, TsN_String, TsDateTimeWidgetRec,
                dateTimeFormat, TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_string, TsN_String, TsN_String, TsDateTimeWidgetRec, string, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_today, TsN_Today, TsN_String, TsDateTimeWidgetRec, today, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_fontSet, TsN_FontSet, TsN_FontSet, TsDateTimeWidgetRec, fontSet, TsN_String,
                "TsDefaultFontSet"),
    TS_RESOURCE(TsN_callback, TsN_Callback, TsN_Callback, TsDateTimeWidgetRec, callback,
                TsN_Callback, 0),
    TS_RESOURCE(TsN_extEventCallback, TsN_ExtEventCallback, TsN_Callback, TsDateTimeWidgetRec,
                extEventCallback, TsN_Callback, 0),
    TS_RESOURCE(TsN_synchronized, TsN_Synchronized, TsN_Boolean, TsDateTimeWidgetRec, synchronized,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_dragNames, TsN_DragNames, TsN_String, TsDateTimeWidgetRec, dragNames,
                TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_dbFieldValue, TsN_DbFieldValue, TsN_LongArray, TsDateTimeWidgetRec,
                dbFieldValue, TsN_Immediate, 0),
    TS_RESOURCE(TsN_label, TsN_Label, TsN_String, TsDateTimeWidgetRec, label, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_offset, TsN_Offset, TsN_Cardinal, TsDateTimeWidgetRec, offset, TsN_Immediate,
                0),
};
// TsGraphWidgetClassRec
constexpr TsResource kGraphWidgetResources[] = {
    TS_RESOURCE(TsN_numSets, TsN_NumSets, TsN_Cardinal, TsGraphWidgetRec, numSets, TsN_Immediate,
                1),
    TS_RESOURCE(TsN_thisSet, TsN_ThisSet, TsN_Cardinal, TsGraphWidgetRec, thisSet, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_numPoints, TsN_NumPoints, TsN_Cardinal, TsGraphWidgetRec, numPoints,
                TsN_Immediate, 1),
    TS_RESOURCE(TsN_thisPoint, TsN_ThisPoint, TsN_Cardinal, TsGraphWidgetRec, thisPoint,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_graphData, TsN_GraphData, TsN_LongArray, TsGraphWidgetRec, graphData,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_extraData, TsN_ExtraData, TsN_LongArray, TsGraphWidgetRec, extraData,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_graphType, TsN_GraphType, TsN_Cardinal, TsGraphWidgetRec, graphType,
                TsN_Immediate, 4),
    TS_RESOURCE(TsN_graphStyle, TsN_GraphStyle, TsN_Cardinal, TsGraphWidgetRec, graphStyle,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_drawMode, TsN_DrawMode, TsN_Cardinal, TsGraphWidgetRec, drawMode, TsN_Immediate,
                2),
    TS_RESOURCE(TsN_gridStyle, TsN_GridStyle, TsN_Cardinal, TsGraphWidgetRec, gridStyle,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_gridLineStyle, TsN_GridLineStyle, TsN_Cardinal, TsGraphWidgetRec, gridLineStyle,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_graphTitle, TsN_GraphTitle, TsN_String, TsGraphWidgetRec, graphTitle,
                TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_bottomTitle, TsN_BottomTitle, TsN_String, TsGraphWidgetRec, bottomTitle,
                TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_leftTitle, TsN_LeftTitle, TsN_String, TsGraphWidgetRec, leftTitle,
                TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_rightTitle, TsN_RightTitle, TsN_String, TsGraphWidgetRec, rightTitle,
                TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_leftTitleStyle, TsN_LeftTitleStyle, TsN_Cardinal, TsGraphWidgetRec,
                leftTitleStyle, TsN_Immediate, 0),
    TS_RESOURCE(TsN_rightTitleStyle, TsN_RightTitleStyle, TsN_Cardinal, TsGraphWidgetRec,
                rightTitleStyle, TsN_Immediate, 0),
    TS_RESOURCE(TsN_labels, TsN_Labels, TsN_Cardinal, TsGraphWidgetRec, labels, TsN_Immediate, 1),
    TS_RESOURCE(TsN_labelStyle, TsN_LabelStyle, TsN_Cardinal, TsGraphWidgetRec, labelStyle,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_labelEvery, TsN_LabelEvery, TsN_Cardinal, TsGraphWidgetRec, labelEvery,
                TsN_Immediate, 1),
    TS_RESOURCE(TsN_labelText, TsN_LabelText, TsN_Void, TsGraphWidgetRec, labelText, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_yLabelText, TsN_YLabelText, TsN_Void, TsGraphWidgetRec, yLabelText,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_zLabelText, TsN_ZLabelText, TsN_Void, TsGraphWidgetRec, zLabelText,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_tickFreq, TsN_TickFreq, TsN_Cardinal, TsGraphWidgetRec, tickFreq, TsN_Immediate,
                1),
    TS_RESOURCE(TsN_tickStyle, TsN_TickStyle, TsN_Cardinal, TsGraphWidgetRec, tickStyle,
                TsN_Immediate, 1),
    TS_RESOURCE(TsN_legendPos, TsN_LegendPos, TsN_Cardinal, TsGraphWidgetRec, legendPos,
                TsN_Immediate, 8),
    TS_RESOURCE(TsN_legendSize, TsN_LegendSize, TsN_Cardinal, TsGraphWidgetRec, legendSize,
                TsN_Immediate, 100),
    TS_RESOURCE(TsN_legendStyle, TsN_LegendStyle, TsN_Cardinal, TsGraphWidgetRec, legendStyle,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_legendText, TsN_LegendText, TsN_Void, TsGraphWidgetRec, legendText,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_lineStats, TsN_LineStats, TsN_Cardinal, TsGraphWidgetRec, lineStats,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_backgroundStyle, TsN_BackgroundStyle, TsN_Cardinal, TsGraphWidgetRec,
                backgroundStyle, TsN_Immediate, 0),
    TS_RESOURCE(TsN_backgroundColor, TsN_BackgroundColor, TsN_Cardinal, TsGraphWidgetRec,
                backgroundColor, TsN_Immediate, 7),
    TS_RESOURCE(TsN_backgroundUse, TsN_BackgroundUse, TsN_Cardinal, TsGraphWidgetRec, backgroundUse,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_foregroundColor, TsN_ForegroundColor, TsN_Cardinal, TsGraphWidgetRec,
                foregroundColor, TsN_Immediate, 16),
    TS_RESOURCE(TsN_foregroundUse, TsN_ForegroundUse, TsN_Cardinal, TsGraphWidgetRec, foregroundUse,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_rotation, TsN_Rotation, TsN_Dimension, TsGraphWidgetRec, rotation,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_elevation, TsN_Elevation, TsN_Dimension, TsGraphWidgetRec, elevation,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_perspective, TsN_Perspective, TsN_Dimension, TsGraphWidgetRec, perspective,
                TsN_Immediate, 50),
    TS_RESOURCE(TsN_true3D, TsN_True3D, TsN_Cardinal, TsGraphWidgetRec, true3D, TsN_Immediate, 0),
    TS_RESOURCE(TsN_callback, TsN_Callback, TsN_Callback, TsGraphWidgetRec, callback, TsN_Callback,
                0),
};
// TsGridWidgetClassRec
constexpr TsResource kGridWidgetResources[] = {
    TS_RESOURCE(TsN_rows, TsN_Rows, TsN_Dimension, TsGridWidgetRec, rows, TsN_Immediate, 1),
    TS_RESOURCE(TsN_columns, TsN_Columns, TsN_Dimension, TsGridWidgetRec, columns, TsN_Immediate,
                1),
    TS_RESOURCE(TsN_freezeColumns, TsN_FreezeColumns, TsN_Boolean, TsGridWidgetRec, freezeColumns,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_colHeader, TsN_ColHeader, TsN_Boolean, TsGridWidgetRec, colHeader,
                TsN_Immediate, 1),
    TS_RESOURCE(TsN_rowHeader, TsN_RowHeader, TsN_Boolean, TsGridWidgetRec, rowHeader,
                TsN_Immediate, 1),
    TS_RESOURCE(TsN_gridType, TsN_GridType, TsN_GridType, TsGridWidgetRec, gridType, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_gridEnableSelection, TsN_GridEnableSelection, TsN_Cardinal, TsGridWidgetRec,
                gridEnableSelection, TsN_Immediate, 255),
    TS_RESOURCE(TsN_gridFooter, TsN_GridFooter, TsN_Boolean, TsGridWidgetRec, gridFooter,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_dragNames, TsN_DragNames, TsN_String, TsGridWidgetRec, dragNames, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_objectList, TsN_ObjectList, TsN_Void, TsGridWidgetRec, objectList,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_anchor, TsN_Anchor, TsN_Int, TsGridWidgetRec, anchor, TsN_Immediate, 0),
    TS_RESOURCE(TsN_selectionArray, TsN_SelectionArray, TsN_LongArray, TsGridWidgetRec,
                selectionArray, TsN_Immediate, 0),
    TS_RESOURCE(TsN_today, TsN_Today, TsN_String, TsGridWidgetRec, today, TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_filter, TsN_Filter, TsN_String, TsGridWidgetRec, filter, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_protocol, TsN_Protocol, TsN_Long, TsGridWidgetRec, protocol, TsN_Immediate, 0),
    TS_RESOURCE(TsN_moveFocus, TsN_MoveFocus, TsN_Long, TsGridWidgetRec, moveFocus, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_row, TsN_Row, TsN_Cardinal, TsGridWidgetRec, row, TsN_Immediate, 0),
    TS_RESOURCE(TsN_column, TsN_Column, TsN_Cardinal, TsGridWidgetRec, column, TsN_Immediate, 0),
    TS_RESOURCE(TsN_range, TsN_Range, TsN_Range, TsGridWidgetRec, range, TsN_Immediate, 0),
    TS_RESOURCE(TsN_colWidth, TsN_ColWidth, TsN_LongArray, TsGridWidgetRec, colWidth, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_rowHeight, TsN_RowHeight, TsN_LongArray, TsGridWidgetRec, rowHeight,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_control, TsN_Control, TsN_Control, TsGridWidgetRec, control, TsN_Immediate, 0),
    TS_RESOURCE(TsN_stringArray, TsN_Data, TsN_Void, TsGridWidgetRec, stringArray, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_editable, TsN_Editable, TsN_Boolean, TsGridWidgetRec, editable, TsN_Immediate,
                1),
    TS_RESOURCE(TsN_enum, TsN_Enum, TsN_String, TsGridWidgetRec, enumText, TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_fontSet, TsN_FontSet, TsN_FontSet, TsGridWidgetRec, fontSet, TsN_String,
                "TsDefaultFontSet"),
    TS_RESOURCE(TsN_justification, TsN_Justification, TsN_Justification, TsGridWidgetRec,
                justification, TsN_Immediate, 1),
    TS_RESOURCE(TsN_maxLength, TsN_MaxLength, TsN_Cardinal, TsGridWidgetRec, maxLength,
                TsN_Immediate, 4096),
    TS_RESOURCE(TsN_gridSetState, TsN_GridSetState, TsN_Cardinal, TsGridWidgetRec, gridSetState,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_foreground, TsN_Foreground, TsN_Color, TsGridWidgetRec, foreground, TsN_String,
                "TsDefaultForeground"),
    TS_RESOURCE(TsN_background, TsN_Background, TsN_Color, TsGridWidgetRec, background, TsN_String,
                "TsDefaultBackground"),
    TS_RESOURCE(TsN_menu, TsN_Menu, TsN_Widget, TsGridWidgetRec, menu, TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_callback, TsN_Callback, TsN_Callback, TsGridWidgetRec, callback, TsN_Callback,
                0),
    TS_RESOURCE(TsN_extEventCallback, TsN_ExtEventCallback, TsN_Callback, TsGridWidgetRec,
                extEventCallback, TsN_Callback, 0),
    TS_RESOURCE(TsN_getObjectCallback, TsN_GetObjectCallback, TsN_Callback, TsGridWidgetRec,
                getObjectCallback, TsN_Callback, 0),
    TS_RESOURCE(TsN_synchronized, TsN_Synchronized, TsN_Boolean, TsGridWidgetRec, synchronized,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_popupCallback, TsN_Callback, TsN_Callback, TsGridWidgetRec, popupCallback,
                TsN_Callback, 0),
    TS_RESOURCE(TsN_enumArray, TsN_EnumArray, TsN_Void, TsGridWidgetRec, enumArray, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_dbFieldType, TsN_DbFieldType, TsN_LongArray, TsGridWidgetRec, dbFieldType,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_dbFieldValue, TsN_DbFieldValue, TsN_LongArray, TsGridWidgetRec, dbFieldValue,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_dateTimeFormat, TsN_DateTimeFormat, TsN_String, TsGridWidgetRec, dateTimeFormat,
                TsN_Immediate, nullptr),
};
// TsHeaderBarClassRec
constexpr TsResource kHeaderBarResources[] = {
    TS_RESOURCE(TsN_width, TsN_Width, TsN_Dimension, TsHeaderBarWidgetRec, width, TsN_Immediate, 0),
    TS_RESOURCE(TsN_height, TsN_Height, TsN_Dimension, TsHeaderBarWidgetRec, height, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_text, TsN_Text, TsN_String, TsHeaderBarWidgetRec, text, TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_fontSet, TsN_FontSet, TsN_FontSet, TsHeaderBarWidgetRec, fontSet, TsN_String,
                "TsDefaultFontSet"),
    TS_RESOURCE(TsN_justification, TsN_Justification, TsN_Justification, TsHeaderBarWidgetRec,
                justification, TsN_Immediate, 3),
    TS_RESOURCE(TsN_foregroundColor, TsN_ForegroundColor, TsN_Cardinal, TsHeaderBarWidgetRec,
                foregroundColor, TsN_Immediate, 0),
    TS_RESOURCE(TsN_backgroundColor, TsN_BackgroundColor, TsN_Cardinal, TsHeaderBarWidgetRec,
                backgroundColor, TsN_Immediate, 0xFFFFFFu),
};
// TsListBoxClassRec
constexpr TsResource kListBoxResources[] = {
    TS_RESOURCE(TsN_minWidth, TsN_MinWidth, TsN_Dimension, TsListBoxWidgetRec, minWidth,
                TsN_Immediate, 1),
    TS_RESOURCE(TsN_fontSet, TsN_FontSet, TsN_FontSet, TsListBoxWidgetRec, fontSet, TsN_String,
                "TsDefaultFontSet"),
    TS_RESOURCE(TsN_stringArray, TsN_StringArray, TsN_Void, TsListBoxWidgetRec, stringArray,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_selectionCount, TsN_SelectionCount, TsN_Dimension, TsListBoxWidgetRec,
                selectionCount, TsN_Immediate, 0),
    TS_RESOURCE(TsN_selectedId, TsN_SelectedId, TsN_ItemId, TsListBoxWidgetRec, selectedId,
                TsN_Immediate, 0xFFFFFFFEu),
    TS_RESOURCE(TsN_minWindowSize, TsN_MinWindowSize, TsN_Dimension, TsListBoxWidgetRec,
                minWindowSize, TsN_Immediate, 1),
    TS_RESOURCE(TsN_maxWindowSize, TsN_MaxWindowSize, TsN_Dimension, TsListBoxWidgetRec,
                maxWindowSize, TsN_Immediate, 0),
    TS_RESOURCE(TsN_columns, TsN_Columns, TsN_Dimension, TsListBoxWidgetRec, columns, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_shadowThickness, TsN_ShadowThickness, TsN_Dimension, TsListBoxWidgetRec,
                shadowThickness, TsN_Immediate, 2),
    TS_RESOURCE(TsN_selectionCallback, TsN_SelectionCallback, TsN_Callback, TsListBoxWidgetRec,
                selectionCallback, TsN_Callback, 0),
    TS_RESOURCE(TsN_allowMultiSelection, TsN_AllowMultiSelection, TsN_Boolean, TsListBoxWidgetRec,
                allowMultiSelection, TsN_Immediate, 0),
    TS_RESOURCE(TsN_selectionArray, TsN_SelectionArray, TsN_LongArray, TsListBoxWidgetRec,
                selectionArray, TsN_Immediate, 0),
    TS_RESOURCE(TsN_selected, TsN_Selected, TsN_Boolean, TsListBoxWidgetRec, selected,
                TsN_Immediate, 1),
    TS_RESOURCE(TsN_itemCount, TsN_ItemCount, TsN_Dimension, TsListBoxWidgetRec, itemCount,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_synchronized, TsN_Synchronized, TsN_Boolean, TsListBoxWidgetRec, synchronized,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_dragNames, TsN_DragNames, TsN_String, TsListBoxWidgetRec, dragNames,
                TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_menu, TsN_Menu, TsN_Widget, TsListBoxWidgetRec, menu, TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_popupCallback, TsN_Callback, TsN_Callback, TsListBoxWidgetRec, popupCallback,
                TsN_Callback, 0),
};
// TsDDListBoxClassRec
constexpr TsResource kDDListBoxResources[] = {
    TS_RESOURCE(TsN_shadowThickness, TsN_ShadowThickness, TsN_Dimension, TsDDListBoxWidgetRec,
                shadowThickness, TsN_Immediate, 4),
};
// TsDDComboBoxClassRec
constexpr TsResource kDDComboBoxResources[] = {
    TS_RESOURCE(TsN_text, TsN_Text, TsN_String, TsDDComboBoxWidgetRec, text, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_maxLength, TsN_MaxLength, TsN_Cardinal, TsDDComboBoxWidgetRec, maxLength,
                TsN_Immediate, 4096),
};
// TsNavigatorWidgetClassRec
constexpr TsResource kNavigatorWidgetResources[] = {
    TS_RESOURCE(TsN_company, TsN_Company, TsN_Long, TsNavigatorWidgetRec, company, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_query, TsN_Query, TsN_String, TsNavigatorWidgetRec, query, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_session, TsN_Session, TsN_String, TsNavigatorWidgetRec, session, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_callback, TsN_Callback, TsN_Callback, TsNavigatorWidgetRec, callback,
                TsN_Callback, 0),
};
// TsPaneClassRec
constexpr TsResource kPaneResources[] = {
    TS_RESOURCE(TsN_background, TsN_Background, TsN_Color, TsPaneWidgetRec, background, TsN_String,
                "TsDefaultBackground"),
    TS_RESOURCE(TsN_shadowThickness, TsN_ShadowThickness, TsN_Dimension, TsPaneWidgetRec,
                shadowThickness, TsN_Immediate, 0),
    TS_RESOURCE(TsN_shadowStyle, TsN_ShadowStyle, TsN_ShadowStyle, TsPaneWidgetRec, shadowStyle,
                TsN_Immediate, 1),
    TS_RESOURCE(TsN_topShadowColor, TsN_TopShadowColor, TsN_Color, TsPaneWidgetRec, topShadowColor,
                TsN_String, "TsDefaultTopShadow"),
    TS_RESOURCE(TsN_bottomShadowColor, TsN_BottomShadowColor, TsN_Color, TsPaneWidgetRec,
                bottomShadowColor, TsN_String, "TsDefaultBottomShadow"),
    TS_RESOURCE("paletteChanged", "PaletteChanged", TsN_Boolean, TsPaneWidgetRec, paletteChanged,
                TsN_Immediate, 0),
};
// TsBrowseButtonClassRec
constexpr TsResource kBrowseButtonResources[] = {
    TS_RESOURCE(TsN_activateCallback, TsN_ActivateCallback, TsN_Callback, TsBrowseButtonWidgetRec,
                activateCallback, TsN_Callback, 0),
};
// TsDrawnButtonClassRec
constexpr TsResource kDrawnButtonResources[] = {
    TS_RESOURCE(TsN_activateCallback, TsN_ActivateCallback, TsN_Callback, TsDrawnButtonWidgetRec,
                activateCallback, TsN_Callback, 0),
    TS_RESOURCE(TsN_image, TsN_Image, TsN_Pointer, TsDrawnButtonWidgetRec, image, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_toggleBehavior, TsN_ToggleBehavior, TsN_Boolean, TsDrawnButtonWidgetRec,
                toggleBehavior, TsN_Immediate, 1),
    TS_RESOURCE(TsN_boxIsChecked, TsN_BoxIsChecked, TsN_Boolean, TsDrawnButtonWidgetRec,
                boxIsChecked, TsN_Immediate, 0),
};
// TsLabelClassRec
constexpr TsResource kLabelResources[] = {
    TS_RESOURCE(TsN_label, TsN_Label, TsN_String, TsLabelWidgetRec, label, TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_fontSet, TsN_FontSet, TsN_FontSet, TsLabelWidgetRec, fontSet, TsN_String,
                "TsDefaultFontSet"),
    TS_RESOURCE(TsN_justification, TsN_Justification, TsN_Justification, TsLabelWidgetRec,
                justification, TsN_Immediate, 3),
    TS_RESOURCE(TsN_wordWrap, TsN_WordWrap, TsN_Boolean, TsLabelWidgetRec, wordWrap, TsN_Immediate,
                1),
    TS_RESOURCE(TsN_marginBottom, TsN_MarginBottom, TsN_Dimension, TsLabelWidgetRec, marginBottom,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_marginLeft, TsN_MarginLeft, TsN_Dimension, TsLabelWidgetRec, marginLeft,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_marginRight, TsN_MarginRight, TsN_Dimension, TsLabelWidgetRec, marginRight,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_marginTop, TsN_MarginTop, TsN_Dimension, TsLabelWidgetRec, marginTop,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_foregroundColor, TsN_ForegroundColor, TsN_Cardinal, TsLabelWidgetRec,
                foregroundColor, TsN_Immediate, 0xFFFFFFFFu),
};
// TsCheckBoxClassRec
constexpr TsResource kCheckBoxResources[] = {
    TS_RESOURCE(TsN_callback, TsN_Callback, TsN_Callback, TsCheckBoxWidgetRec, callback,
                TsN_Callback, 0),
    TS_RESOURCE(TsN_selectCallback, TsN_SelectCallback, TsN_Callback, TsCheckBoxWidgetRec,
                selectCallback, TsN_Callback, 0),
    TS_RESOURCE(TsN_acceleratorString, TsN_AcceleratorString, TsN_String, TsCheckBoxWidgetRec,
                acceleratorString, TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_marginLeft, TsN_MarginLeft, TsN_Dimension, TsCheckBoxWidgetRec, marginLeft,
                TsN_Immediate, 19),
    TS_RESOURCE(TsN_boxIsChecked, TsN_BoxIsChecked, TsN_Boolean, TsCheckBoxWidgetRec, boxIsChecked,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_editable, TsN_Editable, TsN_Boolean, TsCheckBoxWidgetRec, editable,
                TsN_Immediate, 1),
    TS_RESOURCE(TsN_isRadioButton, TsN_IsRadioButton, TsN_Boolean, TsCheckBoxWidgetRec,
                isRadioButton, TsN_Immediate, 0),
    TS_RESOURCE(TsN_synchronized, TsN_Synchronized, TsN_Boolean, TsCheckBoxWidgetRec, synchronized,
                TsN_Immediate, 0),
};
// TsPushButtonClassRec
constexpr TsResource kPushButtonResources[] = {
    TS_RESOURCE(TsN_activateCallback, TsN_ActivateCallback, TsN_Callback, TsPushButtonWidgetRec,
                activateCallback, TsN_Callback, 0),
    TS_RESOURCE(TsN_showAsDefault, TsN_ShowAsDefault, TsN_Boolean, TsPushButtonWidgetRec,
                showAsDefault, TsN_String, "False"),
    TS_RESOURCE(TsN_marginBottom, TsN_MarginBottom, TsN_Dimension, TsPushButtonWidgetRec,
                marginBottom, TsN_Immediate, 3),
    TS_RESOURCE(TsN_marginLeft, TsN_MarginLeft, TsN_Dimension, TsPushButtonWidgetRec, marginLeft,
                TsN_Immediate, 3),
    TS_RESOURCE(TsN_marginRight, TsN_MarginRight, TsN_Dimension, TsPushButtonWidgetRec, marginRight,
                TsN_Immediate, 3),
    TS_RESOURCE(TsN_marginTop, TsN_MarginTop, TsN_Dimension, TsPushButtonWidgetRec, marginTop,
                TsN_Immediate, 3),
};
// TsMenuButtonClassRec
constexpr TsResource kMenuButtonResources[] = {
    TS_RESOURCE(TsN_marginBottom, TsN_MarginBottom, TsN_Dimension, TsMenuButtonWidgetRec,
                marginBottom, TsN_Immediate, 4),
    TS_RESOURCE(TsN_marginLeft, TsN_MarginLeft, TsN_Dimension, TsMenuButtonWidgetRec, marginLeft,
                TsN_Immediate, 6),
    TS_RESOURCE(TsN_marginRight, TsN_MarginRight, TsN_Dimension, TsMenuButtonWidgetRec, marginRight,
                TsN_Immediate, 6),
    TS_RESOURCE(TsN_marginTop, TsN_MarginTop, TsN_Dimension, TsMenuButtonWidgetRec, marginTop,
                TsN_Immediate, 4),
    TS_RESOURCE(TsN_menu, TsN_Menu, TsN_Widget, TsMenuButtonWidgetRec, menu, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_popupCallback, TsN_Callback, TsN_Callback, TsMenuButtonWidgetRec, popupCallback,
                TsN_Callback, 0),
};
// TsScrollbarClassRec
constexpr TsResource kScrollbarResources[] = {
    TS_RESOURCE(TsN_minimum, TsN_Minimum, TsN_Int, TsScrollbarWidgetRec, minimum, TsN_Immediate, 0),
    TS_RESOURCE(TsN_maximum, TsN_Maximum, TsN_Int, TsScrollbarWidgetRec, maximum, TsN_Immediate,
                100),
    TS_RESOURCE(TsN_sliderValue, TsN_SliderValue, TsN_Int, TsScrollbarWidgetRec, sliderValue,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_sliderSize, TsN_SliderSize, TsN_Int, TsScrollbarWidgetRec, sliderSize,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_increment, TsN_Increment, TsN_Int, TsScrollbarWidgetRec, increment,
                TsN_Immediate, 1),
    TS_RESOURCE(TsN_pageIncrement, TsN_PageIncrement, TsN_Int, TsScrollbarWidgetRec, pageIncrement,
                TsN_Immediate, 10),
    TS_RESOURCE(TsN_scrollbarCallback, TsN_ScrollbarCallback, TsN_Callback, TsScrollbarWidgetRec,
                scrollbarCallback, TsN_Callback, 0),
    TS_RESOURCE(TsN_orientation, TsN_Orientation, TsN_Orientation, TsScrollbarWidgetRec,
                orientation, TsN_Immediate, 1),
    TS_RESOURCE(TsN_size, TsN_Size, TsN_Dimension, TsScrollbarWidgetRec, size, TsN_Immediate, 100),
};
// TsTrackbarClassRec
constexpr TsResource kTrackbarResources[] = {
    TS_RESOURCE(TsN_positionCallback, TsN_PositionCallback, TsN_Callback, TsTrackbarWidgetRec,
                positionCallback, TsN_Callback, 0),
    TS_RESOURCE(TsN_tickStyle, TsN_TickStyle, TsN_Int, TsTrackbarWidgetRec, tickStyle,
                TsN_Immediate, 5),
    TS_RESOURCE(TsN_tickFreq, TsN_TickFreq, TsN_Int, TsTrackbarWidgetRec, tickFreq, TsN_Immediate,
                0),
};
// TsStatusBarClassRec
constexpr TsResource kStatusBarResources[] = {
    TS_RESOURCE(TsN_statusInd, TsN_StatusInd, TsN_StatusInd, TsStatusBarWidgetRec, statusInd,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_statusLength, TsN_StatusLength, TsN_LongArray, TsStatusBarWidgetRec,
                statusLength, TsN_Immediate, 0),
    TS_RESOURCE(TsN_statusText, TsN_StatusText, TsN_String, TsStatusBarWidgetRec, statusText,
                TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_statusPane, TsN_StatusPane, TsN_Cardinal, TsStatusBarWidgetRec, statusPane,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_busySaving, TsN_BusySaving, TsN_Boolean, TsStatusBarWidgetRec, busySaving,
                TsN_Immediate, 0),
};
// TsTextClassRec
constexpr TsResource kTextResources[] = {
    TS_RESOURCE(TsN_text, TsN_Text, TsN_String, TsTextWidgetRec, text, TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_fieldData, TsN_FieldData, TsN_Void, TsTextWidgetRec, fieldData, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_size, TsN_Size, TsN_Cardinal, TsTextWidgetRec, size, TsN_Immediate, 0),
    TS_RESOURCE(TsN_editable, TsN_Editable, TsN_Boolean, TsTextWidgetRec, editable, TsN_Immediate,
                1),
    TS_RESOURCE(TsN_maxLength, TsN_MaxLength, TsN_Cardinal, TsTextWidgetRec, maxLength,
                TsN_Immediate, 4096),
    TS_RESOURCE(TsN_fontSet, TsN_FontSet, TsN_FontSet, TsTextWidgetRec, fontSet, TsN_String,
                "TsDefaultFontSet"),
    TS_RESOURCE(TsN_shadowThickness, TsN_ShadowThickness, TsN_Dimension, TsTextWidgetRec,
                shadowThickness, TsN_Immediate, 3),
    TS_RESOURCE(TsN_callback, TsN_Callback, TsN_Callback, TsTextWidgetRec, callback, TsN_Callback,
                0),
    TS_RESOURCE(TsN_extEventCallback, TsN_ExtEventCallback, TsN_Callback, TsTextWidgetRec,
                extEventCallback, TsN_Callback, 0),
    TS_RESOURCE(TsN_rows, TsN_Rows, TsN_Cardinal, TsTextWidgetRec, rows, TsN_Immediate, 0),
    TS_RESOURCE(TsN_columns, TsN_Columns, TsN_Cardinal, TsTextWidgetRec, columns, TsN_Immediate, 0),
    TS_RESOURCE(TsN_justification, TsN_Justification, TsN_Justification, TsTextWidgetRec,
                justification, TsN_Immediate, 3),
    TS_RESOURCE(TsN_passwordField, TsN_PasswordField, TsN_Boolean, TsTextWidgetRec, passwordField,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_multiLine, TsN_MultiLine, TsN_Boolean, TsTextWidgetRec, multiLine,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_selectionArray, TsN_SelectionArray, TsN_LongArray, TsTextWidgetRec,
                selectionArray, TsN_Immediate, 0),
    TS_RESOURCE(TsN_editMode, TsN_EditMode, TsN_EditMode, TsTextWidgetRec, editMode, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_offset, TsN_Offset, TsN_Cardinal, TsTextWidgetRec, offset, TsN_Immediate,
                0xFFFFFFFEu),
    TS_RESOURCE(TsN_convertSoftReturn, TsN_ConvertSoftReturn, TsN_Boolean, TsTextWidgetRec,
                convertSoftReturn, TsN_Immediate, 1),
    TS_RESOURCE(TsN_wordWrap, TsN_WordWrap, TsN_Boolean, TsTextWidgetRec, wordWrap, TsN_Immediate,
                1),
    TS_RESOURCE(TsN_synchronized, TsN_Synchronized, TsN_Boolean, TsTextWidgetRec, synchronized,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_dragNames, TsN_DragNames, TsN_String, TsTextWidgetRec, dragNames, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_menu, TsN_Menu, TsN_Widget, TsTextWidgetRec, menu, TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_popupCallback, TsN_Callback, TsN_Callback, TsTextWidgetRec, popupCallback,
                TsN_Callback, 0),
    TS_RESOURCE(TsN_urlDetection, TsN_UrlDetection, TsN_Boolean, TsTextWidgetRec, urlDetection,
                TsN_Immediate, 1),
    TS_RESOURCE(TsN_flags, TsN_Flags, TsN_Int, TsTextWidgetRec, flags, TsN_Immediate, 0),
    TS_RESOURCE(TsN_foregroundColor, TsN_ForegroundColor, TsN_Cardinal, TsTextWidgetRec,
                foregroundColor, TsN_Immediate, 0xFFFFFFFFu),
    TS_RESOURCE(TsN_backgroundColor, TsN_BackgroundColor, TsN_Cardinal, TsTextWidgetRec,
                backgroundColor, TsN_Immediate, 0xFFFFFFFFu),
    TS_RESOURCE(TsN_dbFieldType, TsN_DbFieldType, TsN_LongArray, TsTextWidgetRec, dbFieldType,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_dbFieldValue, TsN_DbFieldValue, TsN_LongArray, TsTextWidgetRec, dbFieldValue,
                TsN_Immediate, 0),
};
// TsToolBarClassRec
constexpr TsResource kToolBarResources[] = {
    TS_RESOURCE(TsN_dockable, TsN_Dockable, TsN_Boolean, TsToolBarWidgetRec, dockable,
                TsN_Immediate, 1),
    TS_RESOURCE(TsN_gravity, TsN_Gravity, TsN_Gravity, TsToolBarWidgetRec, gravity, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_title, TsN_Title, TsN_String, TsToolBarWidgetRec, titleText, TsN_Immediate,
                nullptr),
    TS_RESOURCE(TsN_imageList, TsN_ImageList, TsN_PointerArray, TsToolBarWidgetRec, imageList,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_stringArray, TsN_StringArray, TsN_Void, TsToolBarWidgetRec, stringArray,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_commandList, TsN_CommandList, TsN_LongArray, TsToolBarWidgetRec, commandList,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_typeList, TsN_TypeList, TsN_LongArray, TsToolBarWidgetRec, typeList,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_stateList, TsN_StateList, TsN_LongArray, TsToolBarWidgetRec, stateList,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_cmdStateList, TsN_CmdStateList, TsN_LongArray, TsToolBarWidgetRec, cmdStateList,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_button, TsN_Button, TsN_Button, TsToolBarWidgetRec, button, TsN_Immediate, 0),
    TS_RESOURCE(TsN_buttonState, TsN_ButtonState, TsN_ButtonState, TsToolBarWidgetRec, buttonState,
                TsN_Immediate, 0xFFFFFFFFu),
    TS_RESOURCE(TsN_width, TsN_Width, TsN_Dimension, TsToolBarWidgetRec, width, TsN_Immediate, 0),
    TS_RESOURCE(TsN_height, TsN_Height, TsN_Dimension, TsToolBarWidgetRec, height, TsN_Immediate,
                0),
    TS_RESOURCE(TsN_maxWidth, TsN_MaxWidth, TsN_Dimension, TsToolBarWidgetRec, maxWidth,
                TsN_Immediate, 0xFFFFFFFFu),
    TS_RESOURCE(TsN_selectCallback, TsN_SelectCallback, TsN_Callback, TsToolBarWidgetRec,
                selectCallback, TsN_Callback, 0),
    TS_RESOURCE(TsN_inLineWith, TsN_InLineWith, TsN_Widget, TsToolBarWidgetRec, inLineWith,
                TsN_Immediate, nullptr),
};
// TsTreeClassRec
constexpr TsResource kTreeResources[] = {
    TS_RESOURCE(TsN_callback, TsN_Callback, TsN_Callback, TsTreeWidgetRec, callback, TsN_Callback,
                0),
    TS_RESOURCE(TsN_treeData, TsN_TreeData, TsN_Void, TsTreeWidgetRec, treeData, TsN_Immediate, 0),
    TS_RESOURCE(TsN_commandList, TsN_CommandList, TsN_LongArray, TsTreeWidgetRec, commandList,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_selectedId, TsN_SelectedId, TsN_ItemId, TsTreeWidgetRec, selectedId,
                TsN_Immediate, 0),
    TS_RESOURCE(TsN_mode, TsN_Mode, TsN_Long, TsTreeWidgetRec, mode, TsN_Immediate, 0),
    TS_RESOURCE(TsN_eventReasonMask, TsN_EventReasonMask, TsN_Long, TsTreeWidgetRec,
                eventReasonMask, TsN_Immediate, 15),
    TS_RESOURCE(TsN_menu, TsN_Menu, TsN_Widget, TsTreeWidgetRec, menu, TsN_Immediate, nullptr),
    TS_RESOURCE(TsN_context, TsN_Context, TsN_ItemId, TsTreeWidgetRec, context, TsN_Immediate, 0),
    TS_RESOURCE(TsN_popupCallback, TsN_Callback, TsN_Callback, TsTreeWidgetRec, popupCallback,
                TsN_Callback, 0),
};
// Each record below takes its superclass, its name, its table and the table's length. The lengths
// are written by hand, so adding or removing an entry above means changing the number below as
// well; a number too small drops the last entries, and one too large reads beyond the array. A
// class without resources of its own passes nullptr and 0. Superclasses are defined before their
// subclasses, and objects in one source file are initialised in the order they are defined, so a
// record's superclass is ready when its own constructor runs.
TS_RESOURCES_END

TsObjectClassRec tsObjectClassRec(nullptr, "tsObjectClass", kObjectResources, 2);
// The application object hangs directly below the root, so it has no geometry, colours or focus
// callbacks. With the root's destroyCallback and rightToLeft its merged list has 2 + 11 = 13
// entries. The resources stdin, stdout and stderr go to fields called stdinName, stdoutName and
// stderrName, because the plain names are macros of the C library. Its seven strings start as
// null, so code that reads them has to allow for that.
TsApplicationObjectClassRec tsApplicationObjectClassRec(&tsObjectClassRec,
                                                        "TsApplicationObjectClassRec",
                                                        kApplicationObjectResources, 11);
// Despite the name, the superclass is the root and not the widget class. Its rows, columns and
// positions are therefore all its own entries, it gets no x, y, width, height or background, and a
// subclass test against tsWidgetClassRec fails for it. Moving it below the widget class would add
// 19 resources to its merged list of 14 and would need a record type that has the fields for them.
TsCWinWidgetClassRec tsCWinWidgetClassRec(&tsObjectClassRec, "TsCWinWidgetClassRec",
                                          kCWinWidgetResources, 12);
// The error resource starts at -1 here, while the file, automation and OLE server classes start
// theirs at 0. Code that handles errors of several object kinds can't take one start value for all
// of them. The data and fieldData entries have the type Void and begin as zeros, which means an
// empty value and not a pointer to an empty block.
TsClipboardObjectClassRec tsClipboardObjectClassRec(&tsObjectClassRec, "TsClipboardObjectClassRec",
                                                    kClipboardObjectResources, 7);
// One object serves both for reading and writing a file and for the file dialog, which is why
// data, size and appendMode stand beside dialogTitle, fileFilter and fileFilterIndex in a single
// table of 18. All the defaults are zero or null, so an object on which nothing was set carries no
// file name, no filter and no title. With the root's two entries it merges to 20.
TsFileObjectClassRec tsFileObjectClassRec(&tsObjectClassRec, "TsFileObjectClassRec",
                                          kFileObjectResources, 18);
// The smallest table among the direct subclasses of the root apart from the OLE object's. The
// helpType default is 1 and not 0, so a caller who wants type 0 must set it explicitly. The
// context here is a Cardinal, whereas the resource of the same name is a Widget in the
// TsCWinWidgetRec class and an ItemId in the tree; the name alone doesn't tell the type.
TsHelpObjectClassRec tsHelpObjectClassRec(&tsObjectClassRec, "TsHelpObjectClassRec",
                                          kHelpObjectResources, 3);
// Holds only the callback, which the automation and class factory records below it inherit. An
// entry added to this table thus shows up in both of them, placed after the root's two and before
// their own. The OLE server class isn't among the subclasses and would not get it.
TsOleObjectClassRec tsOleObjectClassRec(&tsObjectClassRec, "TsOleObjectClassRec",
                                        kOleObjectResources, 1);
// The merged list is 2 from the root, 1 from the OLE object and 10 of its own, 13 in all. It
// therefore has two callback lists, the inherited callback and its own extEventCallback, along
// with an extendedEvents flag that starts off. The functionCall and functionCallVoid resources are
// separate fields of different types, a String and a Void value, so setting one leaves the other
// as it was; returnString and returnCall are paired in the same way.
TsOleAutomationClassRec tsOleAutomationClassRec(&tsOleObjectClassRec, "TsOleAutomationClassRec",
                                                kOleAutomationResources, 10);
// A sibling of the automation class, so it shares the inherited callback but none of the
// automation resources. Its classId and progId carry the same names as two entries of the OLE
// server class, yet each class stores them in its own record type, since neither derives from the
// other. The multiInstance flag starts off.
TsOleClassFactoryClassRec tsOleClassFactoryClassRec(&tsOleObjectClassRec,
                                                    "TsOleClassFactoryClassRec",
                                                    kOleClassFactoryResources, 3);
// The superclass is the root and not the OLE object, so the table has to list callback itself; the
// automation and class factory classes get theirs by inheritance. A subclass test against
// tsOleObjectClassRec is false for a server object. The resource called name is stored in the
// field shellName, as it is in the shell class, so a search for the resource name won't lead to
// the field.
TsOleServerClassRec tsOleServerClassRec(&tsObjectClassRec, "TsOleServerClassRec",
                                        kOleServerResources, 15);
// Geometry enters the hierarchy here: x, y, width, height and borderWidth follow the root's two
// entries, so they hold places 3 to 7 in the merged list of every widget. Subclasses that want
// other handling list them again and the place stays: the shell does so for x and y, the header
// bar and the tool bar for width and height. The x and y entries share the resource class
// Position, so they can't be told apart by class, only by name.
TsRectObjClassRec tsRectObjClassRec(&tsObjectClassRec, "TsRectObjClassRec", kRectObjResources, 5);
// Every visible widget kind below derives from this record, and its merged list of 2 + 5 + 14 = 21
// entries is the base to which they add. A default changed here reaches all of them except where a
// subclass lists the resource again, as the pane and the grid do for background. Note that visible
// starts at 0 while mappedWhenManaged, sensitive, ancestorSensitive and enabled start at 1. The
// superCursorShape entry has a name of its own but the resource class of cursorShape.
TsWidgetClassRec tsWidgetClassRec(&tsRectObjClassRec, "TsWidgetClassRec", kWidgetResources, 14);
// The helpEvent entry repeats one of the widget class, so the four entries add only three places:
// 21 + 3 = 24. The merged list keeps helpEvent at place 19, where the widget class put it, but
// with the descriptor that names TsBarMenuRec. The menu tree in menuData and the cmdStateList
// array both start empty.
TsBarMenuClassRec tsBarMenuClassRec(&tsWidgetClassRec, "TsBarMenuClassRec", kBarMenuResources, 4);
// Adds no resources, yet has to be a record of its own: tsMainFrameInsertPosition tells popup
// menus from bar menus by this address. As a subclass of the bar menu it has the same 24
// resources, including menuData and callback. A change to the bar menu's table changes popup menus
// too.
TsPopupMenuClassRec tsPopupMenuClassRec(&tsBarMenuClassRec, "TsPopupMenuClassRec", nullptr, 0);
// The insertPosition default is the address of kAppendProcedure, so children are placed by
// tsAppendInsertPosition unless the resource is set or a subclass overrides it, as the main frame
// does. The children and numChildren entries carry the resource class ReadOnly, which marks them
// as values to ask for and not to set. The merged list grows to 24 entries, which all container
// classes below start from.
TsCompositeClassRec tsCompositeClassRec(&tsWidgetClassRec, "TsCompositeClassRec",
                                        kCompositeResources, 3);
// Its sizes are kept in rows and columns with minimum and maximum limits, all starting at 0, next
// to the pixel geometry it inherits from the rectangle class. Two font sets, fontSet80 and
// fontSet132, share the resource class FontSet and the same fixed default text, so they begin
// alike and differ only once one of them is set. The merged list has 24 + 12 = 36 entries.
TsBaseWidgetClassRec tsBaseWidgetClassRec(&tsCompositeClassRec, "TsBaseWidgetClassRec",
                                          kBaseWidgetResources, 12);
// Has neither resources nor constraint resources; it is the step in the hierarchy from which
// constraint containers derive. The second table of the slider, which holds a resource in a
// constraint record, belongs to a class in this branch. An empty class costs nothing in the merged
// list, so it stays at the 24 entries of the composite.
TsConstraintClassRec tsConstraintClassRec(&tsCompositeClassRec, "TsConstraintClassRec", nullptr, 0);
// Unlike the rectangle class's width and height, which start at 0, its size starts at 100 and both
// minimum dimensions at 1. A widget on which nothing was set therefore already has a usable extent
// along its orientation, whose default is 1. The slider inherits all four entries, giving them
// places 25 to 28 in its merged list.
TsSConstraintClassRec tsSConstraintClassRec(&tsConstraintClassRec, "TsSConstraintClassRec",
                                            kSConstraintResources, 4);
// The only record here built with six arguments: after its own 4 resources come the constraint
// table and its length of 1. The two tables describe different record types, so swapping them
// would place values at wrong offsets. The ordinary merged list is 24 + 4 + 4 = 32 entries; mirror
// isn't counted there. Its minimum, maximum and sliderValue defaults, 0, 100 and 0, equal those of
// the scrollbar class, but the two classes aren't related and each has its own entries.
TsSliderClassRec tsSliderClassRec(&tsSConstraintClassRec, "TsSliderClassRec", kSliderResources, 4,
                                  kSliderConstraints, 1);
// A plain container with a label and a shadow. The font set is given as the text
// "TsDefaultFontSet", to be converted when a frame is made, so every class that uses this text
// follows a change of that default font. The shadowStyle default of 1 is the same as the pane's,
// but a frame derives from the composite and has no shadowThickness resource.
TsFrameClassRec tsFrameClassRec(&tsCompositeClassRec, "TsFrameClassRec", kFrameResources, 3);
// The backgroundMode default of 0xFFFFFFFF has every bit set, so a mode of 0 that a caller sets
// can be told from one that was never set. Here gridStyle has the type LineStyle, while the
// graph's resource of the same name is a Cardinal; conversion code has to go by the descriptor and
// not by the name. Both callback lists have the resource class Callback, so only their names
// distinguish them.
TsGWinWidgetClassRec tsGWinWidgetClassRec(&tsCompositeClassRec, "TsGWinWidgetClassRec",
                                          kGWinWidgetResources, 9);
// The common base of the pseudo window and of all shells, so its four resources are found in
// dialogs and in main frames alike, at places 25 to 28 of their merged lists. The moveFocus value
// is a Long, as it is in the grid's table, though the grid isn't derived from this class and has
// an entry of its own.
TsMainWidgetClassRec tsMainWidgetClassRec(&tsCompositeClassRec, "TsMainWidgetClassRec",
                                          kMainWidgetResources, 4);
// Adds nothing to the 28 merged resources of the main widget; what sets it apart is its own record
// type and its identity in subclass tests. It is a sibling of the shell, so it has no shell
// resources such as title, modal or closeCallback, and its x and y keep the default 0 of the
// rectangle class.
TsPseudoWindowClassRec tsPseudoWindowClassRec(&tsMainWidgetClassRec, "TsPseudoWindowClassRec",
                                              nullptr, 0);
// The x and y entries repeat those of the rectangle class with the default 0x80000000, which is
// -2147483648 as a signed 32-bit number. An x that was set to 0 can thus be told from one that was
// never set. As two of the 26 entries take over existing places, the merged list has 28 + 24 = 52.
// The createPopupChildProc entry has the type Function but an immediate null as default, so unlike
// insertPosition it starts without a procedure and must be tested before a call.
TsShellClassRec tsShellClassRec(&tsMainWidgetClassRec, "TsShellClassRec", kShellResources, 26);
// Derives straight from the shell and not from the window manager shell, so it has no minWidth,
// transient or widgetGroup, and has to list title itself. It stores that title in titleText, as
// the window manager shell does, but in a different record type. The pixmap is an Int and image a
// Pointer, two separate resources that both start empty. The merged list has 52 + 8 = 60 entries.
TsMessageBoxClassRec tsMessageBoxClassRec(&tsShellClassRec, "TsMessageBoxClassRec",
                                          kMessageBoxResources, 8);
// Its eight size hints, from minWidth to heightInc, all default to 0xFFFFFFFF. As these are
// unsigned dimensions, the value is the largest possible and not a small negative number, so code
// that uses a hint has to test for it before any arithmetic or comparison: a width checked against
// an untouched minWidth would always seem too small. The transient flag and the widgetGroup start
// off and null.
TsWMShellClassRec tsWMShellClassRec(&tsShellClassRec, "TsWMShellClassRec", kWMShellResources, 11);
// Adds one resource, iconName, kept in the field iconNameText and null until someone sets it. This
// is the direct superclass of the main frame, so what is added here reaches main frames but not
// message boxes, which branch off at the shell. The merged list is 52 + 11 + 1 = 64.
TsTopLevelShellClassRec tsTopLevelShellClassRec(&tsWMShellClassRec, "TsTopLevelShellClassRec",
                                                kTopLevelShellResources, 1);
// The deepest record of this branch: root, rectangle, widget, composite, main widget, shell,
// window manager shell, top-level shell, main frame. Its insertPosition keeps place 24, where the
// composite put it, but now defaults to kMainFrameProcedure, and so a bar menu comes first among
// the children. Only menu adds a place, which makes 65 entries. Without the repeated entry the
// frame would append its menu like any other child.
TsMFrameClassRec tsMFrameClassRec(&tsTopLevelShellClassRec, "TsMFrameClassRec", kMFrameResources,
                                  2);
// The numRows and numColumns values are of the type Short and start at 1, so a division by them
// works on an untouched widget; a caller may still set 0. The fixedDimension resource has the type
// Orientation, that is, it names a direction and isn't a size in pixels. The default of
// justification is 3, the same as for labels, header bars and text fields, while the grid uses 1.
TsRowColClassRec tsRowColClassRec(&tsCompositeClassRec, "TsRowColClassRec", kRowColResources, 7);
// Has exactly the 31 resources of the row and column container, with the same defaults, and no
// selection resource of its own. Different defaults for radio boxes would need a table here that
// lists the resource again; changing the entry in the superclass would alter every row and column
// container too.
TsRadioBoxClassRec tsRadioBoxClassRec(&tsRowColClassRec, "TsRadioBoxClassRec", nullptr, 0);
// The two scrollbar flags start off, so a scrolled window without further settings shows none of
// its own by these resources. Its increment and pageIncrement start at 0, whereas a scrollbar
// widget starts with 1 and 10; the two classes aren't related, and a value of 0 here has to be
// handled by the code that scrolls.
TsScrollWinClassRec tsScrollWinClassRec(&tsCompositeClassRec, "TsScrollWinClassRec",
                                        kScrollWinResources, 7);
// The selected resource is a Cardinal that starts at 1, not 0. The list box has a resource of the
// same name whose type is Boolean, so a generic reader must take the size from the descriptor of
// the class at hand. The tab labels come as one String and not as an array, null by default, and
// the stateList array starts empty.
TsTabFrameClassRec tsTabFrameClassRec(&tsCompositeClassRec, "TsTabFrameClassRec",
                                      kTabFrameResources, 8);
// Lists setFocusCallback again, which the widget class already has, so it keeps place 16 of the
// merged list and only focusIn and focusOut add places: 24 + 2 = 26. The descriptor now names
// TsWFocusWidgetRec as the record, and this version is the one the drawing area below inherits.
TsWFocusClassRec tsWFocusClassRec(&tsCompositeClassRec, "TsWFocusClassRec", kWFocusResources, 3);
// Derives from the focus container and so has focusIn, focusOut and the repeated setFocusCallback
// besides its own five, 31 entries in all. The vspace and hspace entries look like those of the
// row and column container but are separate, as that class is a sibling of this one's superclass.
// The specialAction resource is a callback list, empty at first, and not a number.
TsDAreaClassRec tsDAreaClassRec(&tsWFocusClassRec, "TsDAreaClassRec", kDAreaResources, 5);
// The member initialiser of dateTimeStyle is 0 but the resource default is 1, so a field made
// without a style starts with 1. The null default of dateTimeFormat has a meaning of its own:
// effectivePicture then takes the locale's picture for the style. Fields such as ready, lastValue
// or preferredWidth don't appear in the table and so can't be set or asked for by resource name.
// The merged list has 21 + 13 = 34 entries.
TsDateTimeClassRec tsDateTimeClassRec(&tsWidgetClassRec, "TsDateTimeClassRec", kDateTimeResources,
                                      13);
// An untouched graph has one set of one point, with thisSet and thisPoint at 0, and empty data
// arrays. Many defaults differ from the zeros in the member initialisers, for example 4 for
// graphType, 2 for drawMode, 8 for legendPos and 50 for perspective, so the table and not the
// header decides how a new graph looks. The four lists of label and legend texts are counted
// values passed as Void; they begin as zeros, that is, with no entries.
TsGraphWidgetClassRec tsGraphWidgetClassRec(&tsWidgetClassRec, "TsGraphWidgetClassRec",
                                            kGraphWidgetResources, 40);
// Of the 41 entries only background repeats an inherited one. The field isn't declared in
// TsGridWidgetRec but comes from its base, so the grid adds 40 places to the widget's 21 and has
// 61. The resource enum is stored in enumText, because enum is a C++ keyword, and stringArray
// carries the resource class Data here, unlike in the list box and tool bar. Working fields such
// as workRange or pendingMove are left out of the table on purpose of the record's own code and
// have no resource name.
TsGridWidgetClassRec tsGridWidgetClassRec(&tsWidgetClassRec, "TsGridWidgetClassRec",
                                          kGridWidgetResources, 41);
// Width and height repeat the rectangle class's entries with the same default of 0, keeping places
// 5 and 6, so the merged list is 21 + 5 = 26. By the 0xRRGGBB form of the colour fields, the
// defaults 0 and 0xFFFFFF give black text on white. The justification default of 3 is neither 0
// nor 2, so the text starts at the left. The text default is null here; it is the class's
// initialize that afterwards leaves a copy that is never null.
TsHeaderBarClassRec tsHeaderBarClassRec(&tsWidgetClassRec, "TsHeaderBarClassRec",
                                        kHeaderBarResources, 7);
// The selectedId default is 0xFFFFFFFE, two below the end of the unsigned range, so an id of 0
// stays available for an item; the tree's resource of the same name and type starts at 0. The
// minWindowSize default is 1 and maxWindowSize is 0, which means the maximum begins below the
// minimum and can't simply be used as an upper bound. The drop-down list and the combo boxes
// inherit all 18 entries.
TsListBoxClassRec tsListBoxClassRec(&tsWidgetClassRec, "TsListBoxClassRec", kListBoxResources, 18);
// Its single entry repeats shadowThickness to raise the default from 2 to 4. The resource stays at
// place 30 and the merged list at 39 entries, the same as for the list box. Both drop-down combo
// box and combo box take the 4 from here, since neither lists the resource again.
TsDDListBoxClassRec tsDDListBoxClassRec(&tsListBoxClassRec, "TsDDListBoxClassRec",
                                        kDDListBoxResources, 1);
// Adds an editable text and its limit to everything a list box has, giving 39 + 2 = 41 entries.
// The text starts as null and not as an empty string. The maxLength default of 4096 is the same as
// in the grid and the text field, but the three entries are independent, so a change of the common
// limit has to be made in each table.
TsDDComboBoxClassRec tsDDComboBoxClassRec(&tsDDListBoxClassRec, "TsDDComboBoxClassRec",
                                          kDDComboBoxResources, 2);
// Identical in resources to the drop-down combo box, down to the shadowThickness of 4 that comes
// from the drop-down list box. It is the last step of a chain of four: list box, drop-down list
// box, drop-down combo box, combo box. A subclass test against tsListBoxClassRec is the way to
// catch all four kinds at once.
TsComboBoxClassRec tsComboBoxClassRec(&tsDDComboBoxClassRec, "TsComboBoxClassRec", nullptr, 0);
// Its company, session and query entries serve as output: navigatorEvent stores the control's
// event code and two texts there before it runs callback, so a callback can ask for them as
// resources. Until the first event they hold 0 and null unless they were set. The company resource
// is a Long, as in the shell, though the field receives a 16-bit code from the control.
TsNavigatorWidgetClassRec tsNavigatorWidgetClassRec(&tsWidgetClassRec, "TsNavigatorWidgetClassRec",
                                                    kNavigatorWidgetResources, 4);
// The base of labels, buttons and scrollbars. Background is listed again with the default it
// already has, so it keeps place 8 and the six entries add five places: 21 + 5 = 26. The name and
// class of paletteChanged are written as plain texts and not as TsN_ constants, so a lookup
// elsewhere has to use the same spelling, and a search for TsN_ names won't find it. The
// shadowThickness default is 0, so a pane has no shadow until a thickness is set.
TsPaneClassRec tsPaneClassRec(&tsWidgetClassRec, "TsPaneClassRec", kPaneResources, 6);
// Derives from the pane and not from the push button, so it has no label, font set or margins of
// its own. The activateCallback is listed separately here, in the drawn button and in the push
// button, as these classes have no common superclass that carries it; code that wants it for any
// button has to look it up by name.
TsBrowseButtonClassRec tsBrowseButtonClassRec(&tsPaneClassRec, "TsBrowseButtonClassRec",
                                              kBrowseButtonResources, 1);
// The face is the image pointer, null by default, as there is no label among the inherited
// resources. The toggleBehavior flag starts at 1, so such a button toggles unless told otherwise,
// with boxIsChecked starting at 0. That last name is also used by the check box, which derives
// from the label and stores it in its own record. The merged list has 26 + 4 = 30 entries.
TsDrawnButtonClassRec tsDrawnButtonClassRec(&tsPaneClassRec, "TsDrawnButtonClassRec",
                                            kDrawnButtonResources, 4);
// Check boxes, push buttons and menu buttons derive from this record, and they change its margins
// by listing them again: all four start at 0 here and hold places 31 to 34 of the merged list. The
// foregroundColor default of 0xFFFFFFFF has bits above the 24 of a 0xRRGGBB colour, so it can't be
// confused with white, 0xFFFFFF. Word wrap is on by default. The merged list has 26 + 9 = 35
// entries.
TsLabelClassRec tsLabelClassRec(&tsPaneClassRec, "TsLabelClassRec", kLabelResources, 9);
// Only marginLeft is repeated from the label, with 19 in place of 0, while the other three margins
// stay at 0. The text therefore starts 19 further in than a label's. Radio buttons are this same
// class with isRadioButton set, not a class of their own, so a subclass test can't tell them
// apart. It adds 7 places to the label's 35, making 42.
TsCheckBoxClassRec tsCheckBoxClassRec(&tsLabelClassRec, "TsCheckBoxClassRec", kCheckBoxResources,
                                      8);
// Raises all four margins from 0 to 3, so an untouched push button is 6 wider and 6 higher in
// margins than a label. The showAsDefault flag gets its start value from the text "False" and so
// goes through the string conversion to Boolean, unlike the other flags in these tables, which are
// immediate 0 or 1. Two new places make 35 + 2 = 37 merged entries.
TsPushButtonClassRec tsPushButtonClassRec(&tsLabelClassRec, "TsPushButtonClassRec",
                                          kPushButtonResources, 6);
// Overrides the margins a second time: marginLeft is 0 for the label, 3 for the push button and 6
// here, always at place 32, and the last descriptor wins. Left and right are 6, top and bottom 4.
// The activateCallback and showAsDefault resources come from the push button unchanged, and the
// menu starts as null, so a menu button may exist without one. The merged list has 37 + 2 = 39
// entries.
TsMenuButtonClassRec tsMenuButtonClassRec(&tsPushButtonClassRec, "TsMenuButtonClassRec",
                                          kMenuButtonResources, 6);
// Belongs to the pane branch, so it is no container and isn't related to the slider class, even
// though minimum, maximum, sliderValue, size, orientation and scrollbarCallback have the same
// names and defaults there. A change meant for both needs two edits. The sliderSize default is 0
// and the increments are 1 and 10 in a range from 0 to 100. The merged list has 26 + 9 = 35
// entries.
TsScrollbarClassRec tsScrollbarClassRec(&tsPaneClassRec, "TsScrollbarClassRec", kScrollbarResources,
                                        9);
// Takes its range, value and scrollbarCallback from the scrollbar and adds positionCallback as a
// second list. That name is also used in the shell, there with the resource class Callback and
// here with PositionCallback, so a lookup by class gives different results. The tickStyle and
// tickFreq entries are of the type Int with defaults 5 and 0, while the graph has them as
// Cardinals that start at 1.
TsTrackbarClassRec tsTrackbarClassRec(&tsScrollbarClassRec, "TsTrackbarClassRec",
                                      kTrackbarResources, 3);
// The statusLength array starts without values, and textPaneCount then answers 0, so an untouched
// bar has only its message pane. The statusPane default of 0 names that same pane, which means a
// statusText set without a pane goes to the messages. The paneTexts and textBuffer fields aren't
// resources. The merged list has 21 + 5 = 26 entries.
TsStatusBarClassRec tsStatusBarClassRec(&tsWidgetClassRec, "TsStatusBarClassRec",
                                        kStatusBarResources, 5);
// The offset default of 0xFFFFFFFE becomes -2 when insertionOffset casts it to a signed 32-bit
// number, so it can't be mistaken for a position at the start of the text. Both colours default to
// 0xFFFFFFFF, which lies outside the range of a 0xRRGGBB value. Editable, wordWrap,
// convertSoftReturn and urlDetection start on although some of their member initialisers are 0.
// The text can be given as the string in text or as the counted value in fieldData. The merged
// list has 21 + 29 = 50 entries.
TsTextClassRec tsTextClassRec(&tsWidgetClassRec, "TsTextClassRec", kTextResources, 29);
// The buttonState default of 0xFFFFFFFF lies outside the states 0 to 3 that the bits for enabled
// and checked can form, so an untouched state can be told from one that disables a button. The
// resource title is stored in titleText. Width and height repeat inherited entries and add no
// places, so the 16 entries make 21 + 14 = 35. The images, texts, commands, types and states
// arrive as separate arrays that all start empty, and inLineWith starts as null, with no bar to
// follow.
TsToolBarClassRec tsToolBarClassRec(&tsWidgetClassRec, "TsToolBarClassRec", kToolBarResources, 16);
// The eventReasonMask default of 15 is binary 1111, four bits for the four reasons 0 to 3 that
// notifyItemEvent knows; a mask of 0 has none of them set. The treeData value is a change to merge
// into the items and not the whole model, which lives in the items field outside the resources.
// The selectedId and context entries share the type ItemId and both start at 0. The merged list
// has 21 + 9 = 30 entries.
TsTreeClassRec tsTreeClassRec(&tsWidgetClassRec, "TsTreeClassRec", kTreeResources, 9);

// A fixed pointer to the widget class record for code that wants the class by address. Only the
// pointer is const: it can't be aimed at another record, but the record itself may still be
// changed through it, as happens when maps are built on first use. It is initialised with a
// constant address and so has its value before any constructor runs, though the record behind it
// is complete only after its own constructor.
TsWidgetClassRec* const tsWidgetClass = &tsWidgetClassRec;

// Lists the 56 records in the order of their definitions, so each superclass stands before its
// subclasses and a single pass from the front meets parents first. A new class needs a line here,
// its definition above and a matching kTsClassCount: with too small a count the code doesn't
// compile, but with too large a one the last entries are silently null. The addresses are
// constants and thus valid before construction, but the records must not be read through them
// until static construction of this file is done.
constexpr TsObjectClassRec* const kTsClassRecords[kTsClassCount] = {
    &tsObjectClassRec,          &tsApplicationObjectClassRec,
    &tsCWinWidgetClassRec,      &tsClipboardObjectClassRec,
    &tsFileObjectClassRec,      &tsHelpObjectClassRec,
    &tsOleObjectClassRec,       &tsOleAutomationClassRec,
    &tsOleClassFactoryClassRec, &tsOleServerClassRec,
    &tsRectObjClassRec,         &tsWidgetClassRec,
    &tsBarMenuClassRec,         &tsPopupMenuClassRec,
    &tsCompositeClassRec,       &tsBaseWidgetClassRec,
    &tsConstraintClassRec,      &tsSConstraintClassRec,
    &tsSliderClassRec,          &tsFrameClassRec,
    &tsGWinWidgetClassRec,      &tsMainWidgetClassRec,
    &tsPseudoWindowClassRec,    &tsShellClassRec,
    &tsMessageBoxClassRec,      &tsWMShellClassRec,
    &tsTopLevelShellClassRec,   &tsMFrameClassRec,
    &tsRowColClassRec,          &tsRadioBoxClassRec,
    &tsScrollWinClassRec,       &tsTabFrameClassRec,
    &tsWFocusClassRec,          &tsDAreaClassRec,
    &tsDateTimeClassRec,        &tsGraphWidgetClassRec,
    &tsGridWidgetClassRec,      &tsHeaderBarClassRec,
    &tsListBoxClassRec,         &tsDDListBoxClassRec,
    &tsDDComboBoxClassRec,      &tsComboBoxClassRec,
    &tsNavigatorWidgetClassRec, &tsPaneClassRec,
    &tsBrowseButtonClassRec,    &tsDrawnButtonClassRec,
    &tsLabelClassRec,           &tsCheckBoxClassRec,
    &tsPushButtonClassRec,      &tsMenuButtonClassRec,
    &tsScrollbarClassRec,       &tsTrackbarClassRec,
    &tsStatusBarClassRec,       &tsTextClassRec,
    &tsToolBarClassRec,         &tsTreeClassRec,
};
