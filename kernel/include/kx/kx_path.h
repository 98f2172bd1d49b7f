/* kx_path.h - part of kx.h; include kx.h, not this file.
 *
 * Paths, files and text fitting. Paths are UTF-16, at most KX_PATH_CHARS
 * characters with the terminator unless a size argument says otherwise;
 * sizes are in characters and include the terminator. Nothing is written
 * past a given size; a path that does not fit is refused, not cut, unless an
 * operation below says it is cut.
 */
#ifndef KX_PATH_H
#define KX_PATH_H

#define KX_PATH_CHARS 260
/* Room the fixed-size text operations (KxGetByteSizeText, KxFormatDiskFreeSpace)
 * need and never write beyond. */
#define KX_SIZE_TEXT_CHARS 64

/* --- name parts (no file-system access) --- */

/* Just after the last "\" or ":" (the whole text when there is none). */
KX_EXTERN_C LPWSTR KXAPI KxGetFileNamePtrW(LPCWSTR path);
KX_EXTERN_C LPSTR KXAPI KxGetFileNamePtrA(LPCSTR path);
/* At the last "." of the whole text (a dot in a folder name included); at the
 * terminator when there is no "." or the text after it holds white space. */
KX_EXTERN_C LPWSTR KXAPI KxGetFileNameExtensionPtrW(LPCWSTR path);
KX_EXTERN_C LPSTR KXAPI KxGetFileNameExtensionPtrA(LPCSTR path);
/* The file name without its extension (cut to the buffer); returns the
 * position in path where the file name's extension starts (its terminator
 * when it has none). */
KX_EXTERN_C LPWSTR KXAPI KxGetFileNameWithoutPathOrExtension(LPCWSTR path, LPWSTR buffer, int size);
KX_EXTERN_C int KXAPI KxGetPathNameFromFilePath(LPCWSTR path, LPWSTR buffer, int size);
KX_EXTERN_C int KXAPI KxGetRootPathFromFilePath(LPCWSTR path, LPWSTR buffer, int size);
KX_EXTERN_C int KXAPI KxAddSlashToPathName(LPWSTR path, int size);
KX_EXTERN_C int KXAPI KxRemoveSlashFromPathNameEnd(LPWSTR path, int size);
/* Gives the file name the extension (with or without "."), replacing its own;
 * a dot in a folder name is no extension. Returns the path's length. */
KX_EXTERN_C int KXAPI KxAddExtensionToPathName(LPWSTR path, int size, LPCWSTR extension);
KX_EXTERN_C BOOL KXAPI KxValidateFileName(LPWSTR name, BOOL fix);
KX_EXTERN_C BOOL KXAPI KxIsMatchWildCard(LPCWSTR pattern, LPCWSTR name);
KX_EXTERN_C LPWSTR KXAPI KxGetFileNamePtrRelative(LPCWSTR referencePath, LPCWSTR path);
KX_EXTERN_C HRESULT KXAPI KxGetBasePathRelative(LPCWSTR relativePath, LPCWSTR fullPath, LPWSTR buffer, int size);
KX_EXTERN_C HRESULT KXAPI KxReplaceBasePathRelative(LPCWSTR path, LPCWSTR oldBase, LPCWSTR newBase, LPWSTR buffer, int size);

/* --- system names ---
 * These return the length of the text in the buffer; a result of size or
 * more means the whole text did not fit. */
KX_EXTERN_C DWORD KXAPI KxGetLongPathName(LPCWSTR path, LPWSTR buffer, DWORD size);
KX_EXTERN_C DWORD KXAPI KxGetFullPathName(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* filePart);
KX_EXTERN_C BOOL KXAPI KxQualifyPath(LPCWSTR name, LPWSTR buffer, int size);
KX_EXTERN_C DWORD KXAPI KxGetTempPath(DWORD size, LPWSTR buffer);
KX_EXTERN_C DWORD KXAPI KxGetModuleFileName(HINSTANCE module, LPWSTR buffer, DWORD size);
KX_EXTERN_C DWORD KXAPI KxGetModulePath(HINSTANCE module, LPWSTR buffer, DWORD size);

/* --- files and folders --- */

/* Progress of KxMoveFolder across volumes: percent 0..100 and the file being
 * copied (null for the first call); a negative answer cancels. */
typedef LONG(CALLBACK* KXMOVEFOLDERPROGRESS)(void* data, int percent, LPCWSTR fileName);

KX_EXTERN_C BOOL KXAPI KxDoesFileExist(LPCWSTR path);
KX_EXTERN_C HRESULT KXAPI KxGetFileSizeByName(LPCWSTR path, ULARGE_INTEGER* size);
KX_EXTERN_C DWORD KXAPI KxDosGetDateTime(LPCWSTR path);
KX_EXTERN_C DWORD KXAPI KxDosGetDateTimeUTC(LPCWSTR path);
/* out[0]: year bits 0..15, month 16..23, day 24..31; out[1]: hundredths 0..7,
 * second 8..15, minute 16..23, hour 24..31 (local time). Returns the hundredths. */
KX_EXTERN_C DWORD KXAPI KxGetDateTime(DWORD* out);
KX_EXTERN_C BOOL KXAPI KxCreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
KX_EXTERN_C BOOL KXAPI KxIsDirectoryEmpty(LPCWSTR folder);
KX_EXTERN_C BOOL KXAPI KxIsDirectoryWritable(LPCWSTR folder);
/* Links and mount points inside the tree are not followed. */
KX_EXTERN_C HRESULT KXAPI KxGetDirectorySize(LPCWSTR folder, ULARGE_INTEGER* size);
KX_EXTERN_C BOOL KXAPI KxDeleteFiles(LPCWSTR folder, LPCWSTR pattern, BOOL recursive);
/* Never descends into a link or mount point (the link itself is removed);
 * refuses an empty path and a bare root. */
KX_EXTERN_C BOOL KXAPI KxDeleteDirectoryTree(LPCWSTR folder, BOOL removeFolder);
KX_EXTERN_C HRESULT KXAPI KxCreateTempFileAndNameEx(LPCWSTR prefix1, LPCWSTR prefix2, LPCWSTR suffix,
                                                    LPCWSTR numberFormat, LPWSTR buffer, int size);
KX_EXTERN_C HRESULT KXAPI KxCreateTempFileAndName(LPCWSTR prefix, LPCWSTR suffix, LPWSTR buffer, int size);
KX_EXTERN_C HRESULT KXAPI KxGetUniqueSubFolder(LPCWSTR parent, LPCWSTR name, LPWSTR buffer, int size);
KX_EXTERN_C HRESULT KXAPI KxCanMoveFolder(LPCWSTR folder);
KX_EXTERN_C HRESULT KXAPI KxMoveFolder(LPCWSTR destination, LPCWSTR source, DWORD* movedCount,
                                       KXMOVEFOLDERPROGRESS progress, void* progressData);

/* --- disk space and sizes --- */

KX_EXTERN_C DWORD KXAPI KxGetDiskFreeSpace(LPCWSTR path, DWORD unit);
KX_EXTERN_C DWORD KXAPI KxGetDiskTotalSpace(LPCWSTR path, DWORD unit);
/* buffer: KX_SIZE_TEXT_CHARS characters. */
KX_EXTERN_C int KXAPI KxFormatDiskFreeSpace(LPCWSTR path, LPWSTR buffer);
KX_EXTERN_C int KXAPI KxGetByteSizeText(LONGLONG bytes, LPWSTR buffer);
KX_EXTERN_C int KXAPI KxGetByteSizeText2(LONGLONG bytes, LPWSTR buffer);

/* --- the maker's folders --- */

KX_EXTERN_C HRESULT KXAPI KxGetSharedComponentsFolder(LPWSTR buffer, int size);
KX_EXTERN_C HRESULT KXAPI KxGetSpecialHalvardFolder(LPWSTR buffer, int size, int index);
KX_EXTERN_C HRESULT KXAPI KxGetSpecialHalvardDefaultFolderName(LPWSTR buffer, int size, int index);
KX_EXTERN_C HRESULT KXAPI KxSetSpecialHalvardFolder(LPCWSTR path, int index);
KX_EXTERN_C HRESULT KXAPI KxGetSpecialFolderVer(LPWSTR buffer, int size, int csidl, LPCWSTR appName, int major, int minor);

/* --- text fitting (a device context with the font selected, widths in pixels) --- */

KX_EXTERN_C BOOL KXAPI KxCalcStringEllipsis(HDC dc, LPWSTR text, int size, int width);
KX_EXTERN_C BOOL KXAPI KxCalcStringEllipsisFromEnd(HDC dc, LPWSTR text, int size, int width);
KX_EXTERN_C HRESULT KXAPI KxCalcPathEllipsisEx(HDC dc, LPCWSTR path, LPWSTR buffer, int size, int width);
/* In place: the result is never longer than the text given. */
KX_EXTERN_C BOOL KXAPI KxCalcPathEllipsis(HDC dc, LPWSTR path, int width);
KX_EXTERN_C HRESULT KXAPI KxCalcPathEllipsisExCtl(HWND control, LPCWSTR path, LPWSTR buffer, int size, int margin);
/* mode 0 file name, 1 path ellipsis, 2 file name fitted, 3 nothing, 4 whole path fitted. */
KX_EXTERN_C HRESULT KXAPI KxFilenameFormat(HDC dc, int width, LPCWSTR path, LPWSTR buffer, int size, int mode);
KX_EXTERN_C HRESULT KXAPI KxFilenameFormatForCtl(HWND control, LPCWSTR path, LPWSTR buffer, int size, int mode);
KX_EXTERN_C HRESULT KXAPI KxFilenameFormatForWidth(HFONT font, int width, LPCWSTR path, LPWSTR buffer, int size, int mode);

#endif /* KX_PATH_H */
