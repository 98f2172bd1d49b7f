// Menu helpers: graying and enabling, removing commands and tidying the
// separators and empty pop-ups that the removal leaves, and finding the
// pop-up that holds a command. Positions count from 0. Command lists end at
// a 0 entry; a negative count means at most 10000 entries.
#include "kx.h"

namespace {

constexpr int kUnboundedList = 10000;

int ListLength(int count) { return count < 0 ? kUnboundedList : count; }

template <typename F>
void ForEachCommand(const UINT* ids, int count, F f) {
  if (!ids) return;
  const int n = ListLength(count);
  for (int i = 0; i < n && ids[i] != 0; ++i) f(ids[i]);
}

struct Item {
  bool exists;
  bool separator;
  HMENU sub;
  UINT id;
};

Item ItemAt(HMENU menu, int pos) {
  MENUITEMINFOW mi = {};
  mi.cbSize = sizeof(mi);
  mi.fMask = MIIM_FTYPE | MIIM_SUBMENU | MIIM_ID;
  if (!GetMenuItemInfoW(menu, UINT(pos), TRUE, &mi)) return {false, false, nullptr, 0};
  return {true, (mi.fType & MFT_SEPARATOR) && !mi.hSubMenu, mi.hSubMenu, mi.wID};
}

bool IsPlainSeparator(HMENU menu, int pos) {
  const Item it = ItemAt(menu, pos);
  return it.exists && it.separator;
}

// The menu at some depth below `menu` that directly holds the command.
HMENU Holder(HMENU menu, UINT id) {
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    const Item it = ItemAt(menu, i);
    if (it.sub) {
      if (HMENU h = Holder(it.sub, id)) return h;
    } else if (!it.separator && it.id == id) {
      return menu;
    }
  }
  return nullptr;
}

}  // namespace

KX_EXTERN_C void KXAPI KxGrayMenu(HMENU menu, const UINT* ids, int count) {
  ForEachCommand(ids, count, [menu](UINT id) { EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED); });
}

KX_EXTERN_C void KXAPI KxGrayAllMenuItems(HMENU menu) {
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) EnableMenuItem(menu, UINT(i), MF_BYPOSITION | MF_GRAYED);
}

KX_EXTERN_C void KXAPI KxEnableAllMenuItems(HMENU menu) {
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) EnableMenuItem(menu, UINT(i), MF_BYPOSITION | MF_ENABLED);
}

KX_EXTERN_C BOOL KXAPI KxCleanMenu(HMENU menu, HMENU parent, int position) {
  if (!menu) return FALSE;
  int pos = 0;
  while (pos < GetMenuItemCount(menu)) {
    const int count = GetMenuItemCount(menu);
    const Item it = ItemAt(menu, pos);
    if (it.sub) {
      const bool wasLast = pos == count - 1;
      if (KxCleanMenu(it.sub, menu, pos)) {
        // The empty pop-up is gone; a separator it leaves at the end goes too.
        const int left = GetMenuItemCount(menu);
        if (wasLast && left > 0 && IsPlainSeparator(menu, left - 1)) DeleteMenu(menu, UINT(left - 1), MF_BYPOSITION);
        continue;
      }
    } else if (it.separator) {
      const bool edge = pos == 0 || pos == count - 1;
      if (edge || IsPlainSeparator(menu, pos - 1) || IsPlainSeparator(menu, pos + 1)) {
        DeleteMenu(menu, UINT(pos), MF_BYPOSITION);
        // Step back so that the item now before this position is seen again.
        if (pos > 0) --pos;
        continue;
      }
    }
    ++pos;
  }
  if (GetMenuItemCount(menu) > 0) return FALSE;
  if (parent) DeleteMenu(parent, UINT(position), MF_BYPOSITION);
  return TRUE;
}

KX_EXTERN_C BOOL KXAPI KxCullMenu(HMENU menu, const UINT* ids, int count, BOOL clean) {
  ForEachCommand(ids, count, [menu](UINT id) {
    // Removes every occurrence, at whatever depth.
    while (DeleteMenu(menu, id, MF_BYCOMMAND)) {
    }
  });
  return clean ? KxCleanMenu(menu, nullptr, 0) : FALSE;
}

KX_EXTERN_C BOOL KXAPI KxFindSubMenu(HMENU menu, UINT id, HMENU* found, int* position) {
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    const Item it = ItemAt(menu, i);
    if (it.sub) {
      if (KxFindSubMenu(it.sub, id, found, position)) {
        if (position) *position = i;
        return TRUE;
      }
    } else if (!it.separator && it.id == id) {
      if (found) *found = menu;
      if (position) *position = i;
      return TRUE;
    }
  }
  return FALSE;
}

KX_EXTERN_C HMENU KXAPI KxGetSubmenuByID(HMENU menu, UINT id, int* position) {
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    const Item it = ItemAt(menu, i);
    if (it.sub) {
      if (HMENU h = Holder(it.sub, id)) {
        if (position) *position = i;
        return h;
      }
    } else if (!it.separator && it.id == id) {
      if (position) *position = -1;
      return menu;
    }
  }
  return nullptr;
}

KX_EXTERN_C HMENU KXAPI KxLoadCulledMenu(tKXLANG* lang, LPCWSTR name, const UINT* ids, int count, BOOL clean) {
  HMENU menu = KxLoadMenu(lang, name);
  if (menu) KxCullMenu(menu, ids, count, clean);
  return menu;
}
