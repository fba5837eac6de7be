// The operations of the toolkit object in their order, one row each:
//   X(binding name, operation, result, (parameters), (arguments))
// TS_TOOLKIT_OPERATIONS(X, S) hands the rows whose plain function is written
// by hand (a different signature or more work) to S, all others to X. The
// toolkit object declares every row as a virtual operation; the flat
// binding (ts_binding.h) defines one function per row.
#pragma once

// clang-format off
#define TS_TOOLKIT_OPERATIONS(X, S) \
  X(TsAllocate, allocate, void*, (Cardinal size), (size)) \
  X(TsRelease, release, void, (void* block), (block)) \
  X(TsCreateWidget, createWidget, TsObjectRec*, (const char* name, TsObjectClassRec* classRec, TsObjectRec* parent, ArgList args, Cardinal count), (name, classRec, parent, args, count)) \
  X(TsCreateShell, createShell, TsObjectRec*, (const char* name, TsObjectClassRec* classRec, ArgList args, Cardinal count), (name, classRec, args, count)) \
  X(TsDestroyObject, destroyObject, void, (TsObjectRec* object), (object)) \
  X(TsSetValues, setValues, void, (TsObjectRec* object, ArgList args, Cardinal count), (object, args, count)) \
  X(TsGetValues, getValues, int, (TsObjectRec* object, ArgList args, Cardinal count), (object, args, count)) \
  X(TsSetSensitive, setSensitive, void, (TsObjectRec* object, Boolean value), (object, value)) \
  X(TsManageChild, manageChild, int, (TsObjectRec* object), (object)) \
  X(TsManageChildNoOp, manageChildNoOp, void, (TsObjectRec* object), (object)) \
  X(TsUnmanageChild, unmanageChild, int, (TsObjectRec* object), (object)) \
  X(TsUnmanageChildNoOp, unmanageChildNoOp, void, (TsObjectRec* object), (object)) \
  X(TsRealize, realize, int, (TsObjectRec* object), (object)) \
  X(TsUnrealize, unrealize, int, (TsObjectRec* object), (object)) \
  S(TsMap, map, int, (TsObjectRec* object), (object)) \
  X(TsUnmap, unmap, int, (TsObjectRec* object), (object)) \
  X(TsSetPosition, setPosition, void, (TsObjectRec* object, int x, int y), (object, x, y)) \
  X(TsSetSize, setSize, void, (TsObjectRec* object, Cardinal width, Cardinal height, Cardinal borderWidth), (object, width, height, borderWidth)) \
  S(TsTranslateToShell, translateToShell, int, (TsObjectRec* object, int x, int y, int* outX, int* outY), (object, x, y, outX, outY)) \
  X(TsReconfigureWithStacking, reconfigureWithStacking, void, (TsObjectRec* object, int x, int y, Cardinal width, Cardinal height, Cardinal borderWidth, int stackMode, TsObjectRec* sibling), (object, x, y, width, height, borderWidth, stackMode, sibling)) \
  X(TsLower, lower, void, (TsObjectRec* object), (object)) \
  X(TsRaise, raise, void, (TsObjectRec* object), (object)) \
  X(TsCirculateChildren, circulateChildren, void, (TsObjectRec* object, Boolean raiseLowest), (object, raiseLowest)) \
  X(TsRestackChildren, restackChildren, void, (TsObjectRec** list, Cardinal count), (list, count)) \
  X(TsSetTopmost, setTopmost, void, (TsObjectRec* object, Boolean on), (object, on)) \
  X(TsRedraw, redraw, void, (TsObjectRec* object), (object)) \
  X(TsIconify, iconify, void, (TsObjectRec* object), (object)) \
  X(TsCommitPendingChanges, commitPendingChanges, void, (TsObjectRec* object), (object)) \
  X(TsObjectName, objectName, const char*, (TsObjectRec* object), (object)) \
  X(TsObjectClass, objectClass, TsObjectClassRec*, (TsObjectRec* object), (object)) \
  X(TsClassName, className, const char*, (TsObjectRec* object), (object)) \
  X(TsParent, parent, TsObjectRec*, (TsObjectRec* object), (object)) \
  X(TsIsManaged, isManaged, Boolean, (TsObjectRec* object), (object)) \
  X(TsIsRealized, isRealized, Boolean, (TsObjectRec* object), (object)) \
  X(TsIsShell, isShell, Boolean, (TsObjectRec* object), (object)) \
  X(TsIsSubclass, isSubclass, Boolean, (TsObjectRec* object, const TsObjectClassRec* classRec), (object, classRec)) \
  X(TsIsComposite, isComposite, Boolean, (TsObjectRec* object), (object)) \
  X(TsAddCallback, addCallback, TsCallbackList*, (TsObjectRec* object, const char* name, TsCallbackProc procedure, TsPointer clientData), (object, name, procedure, clientData)) \
  X(TsRemoveCallback, removeCallback, Boolean, (TsObjectRec* object, const char* name, TsCallbackProc procedure, TsPointer clientData), (object, name, procedure, clientData)) \
  X(TsAddConverter, addConverter, void, (const char* from, const char* to, TsrmConverterProc converter, const TsrmValue* args, Cardinal count, Boolean cache), (from, to, converter, args, count, cache)) \
  X(TsIsSensitive, isSensitive, Boolean, (TsObjectRec* object), (object)) \
  X(TsSetKeyboardFocus, setKeyboardFocus, void, (TsObjectRec* object), (object)) \
  X(TsAddWorkProc, addWorkProc, TsWorkProcId, (TsWorkProc procedure, TsPointer clientData), (procedure, clientData)) \
  X(TsRemoveWorkProc, removeWorkProc, void, (TsWorkProcId id), (id)) \
  X(TsAddTimeOut, addTimeOut, TsTimeOutId, (unsigned long interval, TsTimerCallbackProc procedure, TsPointer clientData), (interval, procedure, clientData)) \
  X(TsRemoveTimeOut, removeTimeOut, void, (TsTimeOutId id), (id)) \
  X(TsAddInput, addInput, TsInputId, (std::int32_t source, std::int32_t condition, TsInputCallbackProc procedure, TsPointer clientData), (source, condition, procedure, clientData)) \
  X(TsRemoveInput, removeInput, void, (TsInputId id), (id)) \
  X(TsInputDispatcher, inputDispatcher, TsInputDispatchProc, (TsInputId id), (id)) \
  X(TsMaxDimension, maxDimension, int, (), ()) \
  X(TsWhitePixel, whitePixel, TsPixel, (), ()) \
  X(TsBlackPixel, blackPixel, TsPixel, (), ()) \
  X(TsForegroundPixel, foregroundPixel, TsPixel, (), ()) \
  X(TsBackgroundPixel, backgroundPixel, TsPixel, (), ()) \
  X(TsBottomShadowPixel, bottomShadowPixel, TsPixel, (), ()) \
  X(TsTopShadowPixel, topShadowPixel, TsPixel, (), ()) \
  X(TsNamedColorPixel, namedColorPixel, TsPixel, (int index), (index)) \
  X(TsDisplayWidth, displayWidth, int, (), ()) \
  X(TsDisplayHeight, displayHeight, int, (), ()) \
  X(TsDisplayWidthMM, displayWidthMM, int, (), ()) \
  X(TsDisplayHeightMM, displayHeightMM, int, (), ()) \
  X(TsDisplayColorCount, displayColorCount, int, (), ()) \
  X(TsDefaultFontSet80, defaultFontSet80, TsFontSetRec*, (), ()) \
  X(TsDefaultFontSet132, defaultFontSet132, TsFontSetRec*, (), ()) \
  X(TsDisplayPrivateData, displayPrivateData, void*, (), ()) \
  X(TsIsMonochrome, isMonochrome, Boolean, (), ()) \
  X(TsDisplayFixedCount, displayFixedCount, int, (), ()) \
  X(TsNamedColorTable, namedColorTable, const TsPixel*, (), ()) \
  X(TsCopyDisplayValues, copyDisplayValues, void, (TsDisplayValues* buffer), (buffer)) \
  X(TsDisplayKind, displayKind, int, (), ()) \
  X(TsNumericSeparators, numericSeparators, const char*, (), ()) \
  X(TsBell, bell, void, (), ()) \
  X(TsPrintError, printError, void, (int kind, const char* text), (kind, text)) \
  X(TsEventType, eventType, std::int32_t, (const TsEventRec* event), (event)) \
  X(TsEventSerial, eventSerial, std::int32_t, (const TsEventRec* event), (event)) \
  X(TsEventIsSent, eventIsSent, Boolean, (const TsEventRec* event), (event)) \
  X(TsEventWidget, eventWidget, TsWidgetRec*, (const TsEventRec* event), (event)) \
  X(TsEventWindow, eventWindow, TsWidgetRec*, (const TsEventRec* event), (event)) \
  X(TsEventTime, eventTime, std::int32_t, (const TsEventRec* event), (event)) \
  X(TsEventX, eventX, std::int32_t, (const TsEventRec* event), (event)) \
  X(TsEventY, eventY, std::int32_t, (const TsEventRec* event), (event)) \
  X(TsEventReservedA, eventReservedA, std::int32_t, (const TsEventRec* event), (event)) \
  X(TsEventReservedB, eventReservedB, std::int32_t, (const TsEventRec* event), (event)) \
  X(TsEventReservedC, eventReservedC, std::int32_t, (const TsEventRec* event), (event)) \
  X(TsEventScreenX, eventScreenX, std::int32_t, (const TsEventRec* event), (event)) \
  X(TsEventScreenY, eventScreenY, std::int32_t, (const TsEventRec* event), (event)) \
  X(TsEventState, eventState, std::int32_t, (const TsEventRec* event), (event)) \
  X(TsEventButton, eventButton, std::int32_t, (const TsEventRec* event), (event)) \
  X(TsEventIsHint, eventIsHint, Boolean, (const TsEventRec* event), (event)) \
  X(TsEventServerKeyCode, eventServerKeyCode, std::int32_t, (const TsEventRec* event), (event)) \
  X(TsEventReservedD, eventReservedD, std::int32_t, (const TsEventRec* event), (event)) \
  X(TsAllocColor, allocColor, TsPixel, (std::uint32_t rgb), (rgb)) \
  X(TsQueryColor, queryColor, std::uint32_t, (TsPixel pixel), (pixel)) \
  X(TsTopShadowColor, topShadowColor, TsPixel, (TsPixel pixel), (pixel)) \
  X(TsBottomShadowColor, bottomShadowColor, TsPixel, (TsPixel pixel), (pixel)) \
  X(TsAllocColorCell, allocColorCell, Boolean, (TsPixel* pixel), (pixel)) \
  X(TsFreeColorCell, freeColorCell, void, (TsPixel pixel), (pixel)) \
  X(TsStoreColor, storeColor, void, (TsPixel pixel, std::uint32_t rgb), (pixel, rgb)) \
  X(TsChooseColor, chooseColor, std::uint32_t, (std::uint32_t rgb), (rgb)) \
  X(TsCreateGC, createGC, TsGCRec*, (std::uint32_t mask, const TsGCValues* values), (mask, values)) \
  X(TsFreeGC, freeGC, void, (TsGCRec* gc), (gc)) \
  X(TsSetGCFunction, setGCFunction, void, (TsGCRec* gc, std::int32_t value), (gc, value)) \
  X(TsSetGCForeground, setGCForeground, void, (TsGCRec* gc, TsPixel pixel), (gc, pixel)) \
  X(TsSetGCFillColor, setGCFillColor, void, (TsGCRec* gc, TsPixel pixel), (gc, pixel)) \
  X(TsSetGCBackground, setGCBackground, void, (TsGCRec* gc, TsPixel pixel), (gc, pixel)) \
  X(TsSetGCLineAttributes, setGCLineAttributes, void, (TsGCRec* gc, std::int32_t width, std::int32_t style, std::int32_t capStyle, std::int32_t joinStyle), (gc, width, style, capStyle, joinStyle)) \
  X(TsSetGCFillStyle, setGCFillStyle, void, (TsGCRec* gc, std::int32_t value), (gc, value)) \
  X(TsSetGCFillRule, setGCFillRule, void, (TsGCRec* gc, std::int32_t value), (gc, value)) \
  X(TsSetGCExtraValue, setGCExtraValue, void, (TsGCRec* gc, std::int32_t value), (gc, value)) \
  X(TsSetGCFirstPattern, setGCFirstPattern, void, (TsGCRec* gc, std::int32_t value), (gc, value)) \
  X(TsSetGCSecondPattern, setGCSecondPattern, void, (TsGCRec* gc, std::int32_t value), (gc, value)) \
  X(TsSetGCFurtherValues, setGCFurtherValues, void, (TsGCRec* gc, std::int32_t first, std::int32_t second), (gc, first, second)) \
  X(TsSetGCFontSet, setGCFontSet, void, (TsGCRec* gc, TsFontSetRec* fontSet), (gc, fontSet)) \
  X(TsSetGCClipRegion, setGCClipRegion, void, (TsGCRec* gc, void* region), (gc, region)) \
  X(TsSetGCClipOrigin, setGCClipOrigin, void, (TsGCRec* gc, std::int32_t x, std::int32_t y), (gc, x, y)) \
  X(TsGetGCValues, getGCValues, void, (TsGCRec* gc, std::uint32_t* mask, TsGCValues* values), (gc, mask, values)) \
  X(TsCreateFontSet, createFontSet, TsFontSetRec*, (const TsFontSpecRec* spec), (spec)) \
  X(TsFreeFontSet, freeFontSet, void, (TsFontSetRec* fontSet), (fontSet)) \
  X(TsTextExtents, textExtents, void, (TsFontSetRec* fontSet, const char* text, int length, TsTextBox* box), (fontSet, text, length, box)) \
  X(TsChooseFont, chooseFont, Boolean, (TsFontSetRec* fontSet), (fontSet)) \
  X(TsFontSetDescription, fontSetDescription, TsFontDescription*, (TsFontSetRec* fontSet), (fontSet)) \
  X(TsFreeFontDescription, freeFontDescription, void, (TsFontDescription* description), (description)) \
  X(TsCreateImage, createImage, TsImageRec*, (int width, int height, int bitsPerPixel, const unsigned char* data, Cardinal size, const TsPixel* colors, int colorCount, int transparent), (width, height, bitsPerPixel, data, size, colors, colorCount, transparent)) \
  X(TsGetImageNoOp, getImageNoOp, int, (TsArgVal a, TsArgVal b, TsArgVal c, TsArgVal d, TsArgVal e), (a, b, c, d, e)) \
  X(TsDestroyImage, destroyImage, void, (TsImageRec* image), (image)) \
  X(TsPutImageNoOp, putImageNoOp, void, (TsArgVal a, TsArgVal b, TsArgVal c, TsArgVal d, TsArgVal e, TsArgVal f, TsArgVal g, TsArgVal h, TsArgVal i), (a, b, c, d, e, f, g, h, i)) \
  X(TsCopyImageNoOp, copyImageNoOp, void, (TsArgVal a, TsArgVal b, TsArgVal c, TsArgVal d, TsArgVal e, TsArgVal f, TsArgVal g, TsArgVal h), (a, b, c, d, e, f, g, h)) \
  X(TsImageNoOp, imageNoOp, int, (TsArgVal a, TsArgVal b, TsArgVal c, TsArgVal d, TsArgVal e), (a, b, c, d, e)) \
  X(TsImagePutPixel, imagePutPixel, void, (TsImageRec* image, int x, int y, TsPixel pixel), (image, x, y, pixel)) \
  X(TsImageGetPixel, imageGetPixel, TsPixel, (TsImageRec* image, int x, int y), (image, x, y)) \
  S(TsTextSelectAll, textSetSelection, void, (TsObjectRec* widget, int first, int last), (widget, first, last)) \
  X(TsTextIsMultiLine, textIsMultiLine, Boolean, (TsObjectRec* widget), (widget)) \
  X(TsBaseRedraw, baseRedraw, void, (TsObjectRec* base, int mode), (base, mode)) \
  X(TsBaseTopWindowObject, baseTopWindowObject, int, (TsObjectRec* base), (base)) \
  X(TsCWinReadCells, cwinReadCells, void, (TsObjectRec* base, TsObjectRec* window, char* buffer, int size, int* rows, int* columns), (base, window, buffer, size, rows, columns)) \
  X(TsCWinMap, cwinMap, void, (TsObjectRec* window), (window)) \
  X(TsCWinUnmap, cwinUnmap, void, (TsObjectRec* window), (window)) \
  X(TsCWinRefresh, cwinRefresh, void, (TsObjectRec* window), (window)) \
  X(TsCWinRaise, cwinRaise, void, (TsObjectRec* window), (window)) \
  X(TsCWinLower, cwinLower, void, (TsObjectRec* window), (window)) \
  X(TsCWinUpdate, cwinUpdate, void, (TsObjectRec* window), (window)) \
  X(TsCWinPutString, cwinPutString, void, (TsObjectRec* window, int row, int column, const char* text, int attributes), (window, row, column, text, attributes)) \
  X(TsCWinWriteText, cwinWriteText, void, (TsObjectRec* window, const char* text, int length), (window, text, length)) \
  X(TsCWinFillArea, cwinFillArea, void, (TsObjectRec* window, int a, int b, int c, int d, int e), (window, a, b, c, d, e)) \
  X(TsCWinDrawBox, cwinDrawBox, void, (TsObjectRec* window, int column, int row, int width, int height, int style), (window, column, row, width, height, style)) \
  X(TsCWinDrawBorder, cwinDrawBorder, void, (TsObjectRec* window, int value), (window, value)) \
  X(TsCWinSetBorderAttributes, cwinSetBorderAttributes, void, (TsObjectRec* window, int attributes), (window, attributes)) \
  X(TsCWinErase, cwinErase, void, (TsObjectRec* window, int row, int column, int rows, int columns), (window, row, column, rows, columns)) \
  X(TsCWinScrollOn, cwinScrollOn, void, (TsObjectRec* window), (window)) \
  X(TsCWinScrollOff, cwinScrollOff, void, (TsObjectRec* window), (window)) \
  X(TsCWinSetAttributeHigh, cwinSetAttributeHigh, void, (TsObjectRec* window, int value), (window, value)) \
  X(TsCWinSetColor, cwinSetColor, void, (TsObjectRec* window, int color), (window, color)) \
  X(TsCWinHideCursor, cwinHideCursor, void, (TsObjectRec* window), (window)) \
  X(TsCWinShowCursor, cwinShowCursor, void, (TsObjectRec* window), (window)) \
  X(TsCWinSetCursorStyle, cwinSetCursorStyle, void, (TsObjectRec* window, int style), (window, style)) \
  X(TsCWinSetCursorPosition, cwinSetCursorPosition, void, (TsObjectRec* window, int row, int column), (window, row, column)) \
  X(TsCWinSetMark, cwinSetMark, void, (TsObjectRec* window), (window)) \
  X(TsCWinSetCursorColumn, cwinSetCursorColumn, void, (TsObjectRec* window, int column), (window, column)) \
  X(TsCWinClearToLineEnd, cwinClearToLineEnd, void, (TsObjectRec* window), (window)) \
  X(TsCWinSetAttributes, cwinSetAttributes, void, (TsObjectRec* window, int value), (window, value)) \
  X(TsCWinClearAttributes, cwinClearAttributes, void, (TsObjectRec* window, int value), (window, value)) \
  X(TsCWinReplaceAttributes, cwinReplaceAttributes, void, (TsObjectRec* window, int value), (window, value)) \
  X(TsCWinSetAttributeLow, cwinSetAttributeLow, void, (TsObjectRec* window, int value), (window, value)) \
  X(TsCWinClearToEnd, cwinClearToEnd, void, (TsObjectRec* window), (window)) \
  X(TsCWinModifyCellAttributes, cwinModifyCellAttributes, void, (TsObjectRec* window, int row, int column, int count, int operation, int value), (window, row, column, count, operation, value)) \
  X(TsCWinCopyOverlap, cwinCopyOverlap, void, (TsObjectRec* window, TsObjectRec* other), (window, other)) \
  X(TsCWinMove, cwinMove, void, (TsObjectRec* window, int row, int column), (window, row, column)) \
  X(TsCWinResize, cwinResize, void, (TsObjectRec* window, int rows, int columns), (window, rows, columns)) \
  X(TsCWinCursorPosition, cwinCursorPosition, void, (TsObjectRec* window, int* row, int* column), (window, row, column)) \
  X(TsCWinSize, cwinSize, void, (TsObjectRec* window, int* rows, int* columns), (window, rows, columns)) \
  X(TsGWinDeleteAllParts, gwinDeleteAllParts, void, (TsObjectRec* window), (window)) \
  X(TsGWinPaintNow, gwinPaintNow, void, (TsObjectRec* window), (window)) \
  X(TsGWinAddUpdateArea, gwinAddUpdateArea, void, (TsObjectRec* window, int x, int y, int width, int height), (window, x, y, width, height)) \
  X(TsGPartOrigin, gpartOrigin, void, (TsObjectRec* window, TsGPartRec* part, int* x, int* y), (window, part, x, y)) \
  X(TsGWinFindPart, gwinFindPart, TsGPartRec*, (TsObjectRec* window, int id), (window, id)) \
  X(TsGWinFirstPart, gwinFirstPart, TsGPartRec*, (TsObjectRec* window), (window)) \
  X(TsGWinLastPart, gwinLastPart, TsGPartRec*, (TsObjectRec* window), (window)) \
  X(TsGPartNext, gpartNext, TsGPartRec*, (TsObjectRec* window, TsGPartRec* part), (window, part)) \
  X(TsGPartPrevious, gpartPrevious, TsGPartRec*, (TsObjectRec* window, TsGPartRec* part), (window, part)) \
  X(TsGWinCreatePart, gwinCreatePart, TsGPartRec*, (TsObjectRec* window, int type, TsArgVal first, TsArgVal second, TsGPartRec* header), (window, type, first, second, header)) \
  X(TsGWinFindPartAt, gwinFindPartAt, TsGPartRec*, (TsObjectRec* window, int x, int y), (window, x, y)) \
  X(TsGWinFindPartsInRect, gwinFindPartsInRect, void, (TsObjectRec* window, int x, int y, int width, int height, int maximum, int* ids, int* count), (window, x, y, width, height, maximum, ids, count)) \
  X(TsGWinRaisePart, gwinRaisePart, void, (TsObjectRec* window, TsGPartRec* part), (window, part)) \
  X(TsGWinLowerPart, gwinLowerPart, void, (TsObjectRec* window, TsGPartRec* part), (window, part)) \
  X(TsGWinPlacePartAbove, gwinPlacePartAbove, void, (TsObjectRec* window, TsGPartRec* part, TsGPartRec* reference), (window, part, reference)) \
  X(TsGWinPlacePartBelow, gwinPlacePartBelow, void, (TsObjectRec* window, TsGPartRec* part, TsGPartRec* reference), (window, part, reference)) \
  X(TsGPartId, gpartId, int, (TsObjectRec* window, TsGPartRec* part), (window, part)) \
  X(TsGPartType, gpartType, int, (TsObjectRec* window, TsGPartRec* part), (window, part)) \
  X(TsGPartSetText, gpartSetText, void, (TsObjectRec* window, TsGPartRec* part, const char* text), (window, part, text)) \
  X(TsGPartGetText, gpartGetText, void, (TsObjectRec* window, TsGPartRec* part, const char** text), (window, part, text)) \
  X(TsGPartSetAlignment, gpartSetAlignment, void, (TsObjectRec* window, TsGPartRec* part, int value), (window, part, value)) \
  X(TsGPartGetAlignment, gpartGetAlignment, void, (TsObjectRec* window, TsGPartRec* part, int* value), (window, part, value)) \
  X(TsGWinDeletePart, gwinDeletePart, void, (TsObjectRec* window, TsGPartRec* part), (window, part)) \
  X(TsGWinUngroupPart, gwinUngroupPart, void, (TsObjectRec* window, TsGPartRec* part), (window, part)) \
  X(TsGPartSetState, gpartSetState, void, (TsObjectRec* window, TsGPartRec* part, int state), (window, part, state)) \
  X(TsGPartGetState, gpartGetState, void, (TsObjectRec* window, TsGPartRec* part, int* state), (window, part, state)) \
  X(TsGPartResize, gpartResize, void, (TsObjectRec* window, TsGPartRec* part, int width, int height), (window, part, width, height)) \
  X(TsGWinSetGroupMembers, gwinSetGroupMembers, void, (TsObjectRec* window, TsGPartRec* part, int count, const int* ids), (window, part, count, ids)) \
  X(TsGPartMoveBoxTo, gpartMoveBoxTo, void, (TsObjectRec* window, TsGPartRec* part, int x, int y), (window, part, x, y)) \
  X(TsGPartGetMembers, gpartGetMembers, void, (TsObjectRec* window, TsGPartRec* part, int capacity, int* count, int* ids), (window, part, capacity, count, ids)) \
  X(TsGPartGeometry, gpartGeometry, void, (TsObjectRec* window, TsGPartRec* part, std::int32_t* record), (window, part, record)) \
  X(TsGPartGetPoints, gpartGetPoints, void, (TsObjectRec* window, TsGPartRec* part, int* count, const TsPoint** points), (window, part, count, points)) \
  X(TsGPartMoveTo, gpartMoveTo, void, (TsObjectRec* window, TsGPartRec* part, int x, int y), (window, part, x, y)) \
  X(TsGPartSetImage, gpartSetImage, void, (TsObjectRec* window, TsGPartRec* part, int width, int height, TsImageRec* image), (window, part, width, height, image)) \
  X(TsGPartSetPoints, gpartSetPoints, void, (TsObjectRec* window, TsGPartRec* part, int count, const TsPoint* points), (window, part, count, points)) \
  X(TsGPartSetGC, gpartSetGC, void, (TsObjectRec* window, TsGPartRec* part, const TsGCRec* gc), (window, part, gc)) \
  X(TsGPartGetGC, gpartGetGC, void, (TsObjectRec* window, TsGPartRec* part, TsGCRec* gc), (window, part, gc)) \
  X(TsGPartHasParent, gpartHasParent, Boolean, (TsObjectRec* window, TsGPartRec* part), (window, part)) \
  X(TsGPartClearImage, gpartClearImage, void, (TsObjectRec* window, TsGPartRec* part), (window, part)) \
  X(TsGPartRedraw, gpartRedraw, void, (TsObjectRec* window, TsGPartRec* part), (window, part)) \
  X(TsIsGraphicsWindow, isGraphicsWindow, TsObjectRec*, (TsObjectRec* object), (object)) \
  X(TsOleCreateFromProgId, oleCreateFromProgId, void, (TsObjectRec* window, TsGPartRec* part, const char* programId), (window, part, programId)) \
  X(TsOleCreateFromData, oleCreateFromData, void, (TsObjectRec* window, TsGPartRec* part, const void* data, int length), (window, part, data, length)) \
  X(TsOleCreateFromFileName, oleCreateFromFileName, void, (TsObjectRec* window, TsGPartRec* part, const char* fileName), (window, part, fileName)) \
  X(TsOleDoVerb, oleDoVerb, void, (TsObjectRec* window, TsGPartRec* part, int verb), (window, part, verb)) \
  X(TsOleSetHostNames, oleSetHostNames, void, (TsObjectRec* window, TsGPartRec* part, const char* application, const char* object), (window, part, application, object)) \
  X(TsOleSetCallback, oleSetCallback, void, (TsObjectRec* window, TsGPartRec* part, TsCallbackProc procedure, TsPointer clientData), (window, part, procedure, clientData)) \
  X(TsOleIsEmpty, oleIsEmpty, void, (TsObjectRec* window, TsGPartRec* part, int* value), (window, part, value)) \
  X(TsOleSetData, oleSetData, void, (TsObjectRec* window, TsGPartRec* part, int format, const void* data, int length), (window, part, format, data, length)) \
  X(TsOleGetData, oleGetData, void, (TsObjectRec* window, TsGPartRec* part, int format, void** data, int* length), (window, part, format, data, length)) \
  X(TsGPartSetPopupMenu, gpartSetPopupMenu, void, (TsObjectRec* window, TsGPartRec* part, TsObjectRec* menu), (window, part, menu)) \
  X(TsWidgetNoOp, widgetNoOp, void, (TsObjectRec* object), (object)) \
  X(TsMenuApplyItemStates, menuApplyItemStates, void, (TsObjectRec* menu, int ignored, const std::int32_t* pairs, int pairCount, Boolean refresh), (menu, ignored, pairs, pairCount, refresh)) \
  X(TsMenuInsertData, menuInsertData, void, (TsObjectRec* menu, const void* data, int a, int b, int c, int d), (menu, data, a, b, c, d)) \
  X(TsToolBarGetButtonState, toolBarGetButtonState, int, (TsObjectRec* toolBar, int button), (toolBar, button)) \
  X(TsStatusBarGetText, statusBarGetText, const char*, (TsObjectRec* statusBar, int pane), (statusBar, pane)) \
  X(TsShowFileDialog, showFileDialog, Boolean, (TsObjectRec* fileObject), (fileObject)) \
  X(TsClipboardTransfer, clipboardTransfer, void, (TsObjectRec* clipboard, int format, int action), (clipboard, format, action)) \
  X(TsGetSize, getSize, Cardinal, (TsObjectRec* clipboard), (clipboard)) \
  X(TsGetError, getError, int, (TsObjectRec* clipboard), (clipboard))
// clang-format on
