// Dialog templates in memory: built from a description (standard DLGTEMPLATE
// or extended DLGTEMPLATEEX layout), read back into an extended description,
// and found among the module's resources through a language record.
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "kx.h"

// These structures are shared with callers, so their offsets are fixed at compile time. Inserting
// or reordering a field stops the build here.
static_assert(offsetof(tKXDLGHEADER, title) == 24 && offsetof(tKXDLGHEADER, fontName) == 32, "header layout");
// The class pointer at 20 and the title at 24 leave four bytes for a pointer, so the layout holds
// only with 32-bit pointers.
static_assert(offsetof(tKXDLGITEM, wndClass) == 20 && offsetof(tKXDLGITEM, title) == 24, "item layout");
static_assert(offsetof(tKXDLGHEADEREX, menu) == 24 && offsetof(tKXDLGHEADEREX, pointSize) == 36 &&
                  offsetof(tKXDLGHEADEREX, charset) == 41 && offsetof(tKXDLGHEADEREX, fontName) == 44,
              "extended header layout");
static_assert(offsetof(tKXDLGITEMEX, wndClass) == 24 && offsetof(tKXDLGITEMEX, dataSize) == 32 &&
                  offsetof(tKXDLGITEMEX, data) == 36,
              "extended item layout");
// KxMapDialogTemplate computes its record size as one header plus n items, which is right only
// while no padding lies between them.
static_assert(offsetof(tKXDLGMAP, items) == sizeof(tKXDLGHEADEREX), "items follow the header");

namespace {

// Limit for both builders. They write the reduced count into the header too, so the count and the
// number of item records agree.
constexpr int kMaxItems = 256;
// Serves two purposes: it precedes an ordinal in a name field, and as the second word of a
// template it marks the extended layout.
constexpr WORD kOrdinalMark = 0xFFFF;
const wchar_t kDefaultFace[] = L"MS Sans Serif";
// Face and size form one default pair. A null font name in a description stands for it, both when
// building and when mapping back.
constexpr int kDefaultPoints = 8;

// Null also passes this test, so callers must check for null first; otherwise an empty field would
// be taken for ordinal 0.
bool IsOrdinal(tKXDLGTEXT t) { return IS_INTRESOURCE(t); }
WORD OrdinalOf(tKXDLGTEXT t) { return WORD(reinterpret_cast<ULONG_PTR>(t)); }

// Template bytes under construction, in 16-bit words.
class TemplateWriter {
 public:
  void Word(WORD w) { words_.push_back(w); }
  // Low word first, matching the little-endian order in which TemplateReader::Dword reads it back.
  void Dword(DWORD d) {
    Word(WORD(d & 0xFFFF));
    Word(WORD(d >> 16));
  }
  // Position and size in dialog units.
  void Rect(short x, short y, short cx, short cy) {
    Word(WORD(x));
    Word(WORD(y));
    Word(WORD(cx));
    Word(WORD(cy));
  }
  // A null string writes just the terminator, so a missing title or a failed string lookup still
  // fills its field and the following fields stay in place.
  void Text(const wchar_t* s) {
    for (; s && *s; ++s) Word(WORD(*s));
    Word(0);
  }
  // A menu, class or title field: 0xFFFF + ordinal, a text, or a single 0.
  void NameOrOrdinal(tKXDLGTEXT t) {
    if (!t) {
      Word(0);
    } else if (IsOrdinal(t)) {
      Word(kOrdinalMark);
      Word(OrdinalOf(t));
    } else {
      Text(t);
    }
  }
  // Packs bytes in pairs, the first in the low half, so memory order is kept. An odd last byte
  // gets a zero partner: 01 02 03 becomes the words 0x0201 and 0x0003.
  void Bytes(const void* data, size_t n) {
    const BYTE* b = static_cast<const BYTE*>(data);
    for (size_t i = 0; i < n; i += 2) Word(WORD(b[i] | (i + 1 < n ? b[i + 1] << 8 : 0)));
  }
  // The buffer counts 16-bit words, so an odd count means the offset is two bytes short of a DWORD
  // boundary. Item records must start on such a boundary.
  void AlignDword() {
    if (words_.size() % 2) Word(0);
  }
  // Copies the bytes into zero-filled global memory; null when short.
  LPDLGTEMPLATEW Finish(DWORD* size) const {
    const SIZE_T bytes = words_.size() * sizeof(WORD);
    // GPTR gives fixed memory, so the handle is itself the pointer. The block passes to the
    // caller, who releases it with GlobalFree.
    void* p = GlobalAlloc(GPTR, bytes);
    if (!p) return nullptr;
    memcpy(p, words_.data(), bytes);
    if (size) *size = DWORD(bytes);
    return static_cast<LPDLGTEMPLATEW>(p);
  }

 private:
  std::vector<WORD> words_;
};

// A title or font name: a string id below 0x10000 is read from the string
// table; 0 stays "no text".
const wchar_t* TextOf(tKXLANG* lang, tKXDLGTEXT t) {
  if (!t) return nullptr;
  // The returned text is copied into the writer at once by the builders, so they do not hold on to
  // the pointer.
  if (IsOrdinal(t)) return KxGetString(lang, UINT(OrdinalOf(t)));
  return t;
}

// Bounded reader over template bytes; any read past the end fails.
class TemplateReader {
 public:
  // Keeps a pointer to the caller's bytes without copying, so they must outlive the reader.
  TemplateReader(const BYTE* b, DWORD n) : b_(b), n_(n) {}
  bool Word(WORD* w) {
    // The position never exceeds the size, because each read checks before it advances.
    if (pos_ + 2 > n_) return false;
    *w = WORD(b_[pos_] | (b_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  bool Dword(DWORD* d) {
    WORD lo, hi;
    // A failure on the second half leaves the first half consumed. The reader cannot be resumed
    // after a failed read, and Parse gives up at once.
    if (!Word(&lo) || !Word(&hi)) return false;
    *d = lo | (DWORD(hi) << 16);
    return true;
  }
  bool Short(short* s) {
    WORD w;
    if (!Word(&w)) return false;
    *s = short(w);
    return true;
  }
  bool Byte(BYTE* v) {
    if (pos_ + 1 > n_) return false;
    *v = b_[pos_++];
    return true;
  }
  bool Text(std::wstring* s) {
    s->clear();
    // Ends at the terminator or fails at the end of the bytes, so an unterminated text is rejected
    // instead of being cut short.
    for (WORD w;;) {
      if (!Word(&w)) return false;
      if (!w) return true;
      s->push_back(wchar_t(w));
    }
  }
  // A name-or-ordinal field: ordinal (true in *isOrdinal), text, or empty.
  bool NameOrOrdinal(std::wstring* s, bool* isOrdinal, WORD* ordinal) {
    WORD w;
    const size_t start = pos_;
    if (!Word(&w)) return false;
    *isOrdinal = w == kOrdinalMark;
    if (*isOrdinal) return Word(ordinal);
    // The word just read was the first character or the terminator, so the position goes back and
    // Text reads the field from its start.
    pos_ = start;
    return Text(s);
  }
  bool Skip(DWORD n) {
    if (pos_ + n > n_) return false;
    pos_ += n;
    return true;
  }
  // Alignment is counted from the start of the template, not from the memory address: position 30
  // skips 2 bytes, position 32 skips none. Padding that runs past the end fails like any other
  // read.
  bool AlignDword() { return Skip(DWORD((4 - pos_ % 4) % 4)); }
  const BYTE* Here() const { return b_ + pos_; }

 private:
  const BYTE* b_;
  DWORD n_;
  size_t pos_ = 0;
};

// One name-or-ordinal field read from a template.
struct Field {
  bool present = false;  // false: empty (no text)
  bool ordinal = false;
  WORD value = 0;
  std::wstring text;
};

bool ReadField(TemplateReader& r, Field* f) {
  if (!r.NameOrOrdinal(&f->text, &f->ordinal, &f->value)) return false;
  // An ordinal counts as present even though its text is empty; only an empty text makes the field
  // absent.
  f->present = f->ordinal || !f->text.empty();
  return true;
}

// The pointers in the fixed part stay null here. Texts and data live in the members beside it
// until KxMapDialogTemplate copies them into its block and sets the pointers.
struct ParsedItem {
  tKXDLGITEMEX fixed = {};
  Field cls, title;
  std::vector<BYTE> data;
};

struct ParsedTemplate {
  tKXDLGHEADEREX fixed = {};
  Field menu, cls, title;
  bool hasFont = false;
  std::wstring face;
  std::vector<ParsedItem> items;
};

// Reads both layouts into one extended description. The result is usable only on true, since a
// failure can leave it partly filled.
bool Parse(const BYTE* bytes, DWORD size, ParsedTemplate* t) {
  TemplateReader r(bytes, size);
  tKXDLGHEADEREX& h = t->fixed;
  WORD w0 = 0, w1 = 0;
  // The first two words are peeked at with memcpy, outside the reader's own bounds checks, so this
  // test must come first.
  if (size < 4) return false;
  memcpy(&w0, bytes, 2);
  memcpy(&w1, bytes + 2, 2);
  // A standard template begins with its style, an extended one with the words 1 and 0xFFFF. The
  // reader has not moved yet, so the extended branch reads these two words again to step over
  // them.
  const bool extended = w0 == 1 && w1 == kOrdinalMark;
  if (extended) {
    WORD version, signature;
    if (!r.Word(&version) || !r.Word(&signature) || !r.Dword(&h.helpId) || !r.Dword(&h.exStyle) ||
        !r.Dword(&h.style))
      return false;
  } else if (!r.Dword(&h.style) || !r.Dword(&h.exStyle)) {
    return false;
  }
  if (!r.Word(&h.count) || !r.Short(&h.x) || !r.Short(&h.y) || !r.Short(&h.cx) || !r.Short(&h.cy)) return false;
  if (!ReadField(r, &t->menu) || !ReadField(r, &t->cls) || !ReadField(r, &t->title)) return false;
  // The standard layout carries no weight or character set, so these defaults stand unless an
  // extended font block replaces them.
  h.weight = FW_NORMAL;
  h.charset = DEFAULT_CHARSET;
  if (h.style & (DS_SETFONT | DS_SHELLFONT)) {
    t->hasFont = true;
    if (!r.Word(&h.pointSize)) return false;
    // Just the extended layout stores weight, italic and character set between point size and face
    // name. Reading them from a standard template would consume the start of the name.
    if (extended && (!r.Word(&h.weight) || !r.Byte(&h.italic) || !r.Byte(&h.charset))) return false;
    if (!r.Text(&t->face)) return false;
  }
  for (int i = 0; i < h.count; ++i) {
    ParsedItem item;
    tKXDLGITEMEX& f = item.fixed;
    // Padding belongs before each item, not after it, so a template may end right after its last
    // item.
    if (!r.AlignDword()) return false;
    if (extended) {
      DWORD id;
      if (!r.Dword(&f.helpId) || !r.Dword(&f.exStyle) || !r.Dword(&f.style) || !r.Short(&f.x) || !r.Short(&f.y) ||
          !r.Short(&f.cx) || !r.Short(&f.cy) || !r.Dword(&id))
        return false;
      // The extended layout stores a 32-bit id, of which the low 16 bits are kept: 0xFFFFFFFF
      // becomes 65535.
      f.id = WORD(id);
    } else if (!r.Dword(&f.style) || !r.Dword(&f.exStyle) || !r.Short(&f.x) || !r.Short(&f.y) || !r.Short(&f.cx) ||
               !r.Short(&f.cy) || !r.Word(&f.id)) {
      return false;
    }
    if (!ReadField(r, &item.cls) || !ReadField(r, &item.title)) return false;
    WORD count;
    if (!r.Word(&count)) return false;
    // The standard form counts its own size word; the extended form does not.
    DWORD dataBytes = extended ? count : (count >= 2 ? count - 2u : 0u);
    // The address is taken before Skip moves on, and the bytes are copied only after Skip has
    // confirmed that they lie inside the template.
    const BYTE* data = r.Here();
    if (!r.Skip(dataBytes)) return false;
    item.data.assign(data, data + dataBytes);
    t->items.push_back(std::move(item));
  }
  return true;
}

// Ordinals and absent fields need no room in the tail, because they are stored in the pointer
// field itself. Texts count their terminator: "OK" takes (2 + 1) * 2 = 6 bytes.
size_t TextBytes(const Field& f) { return f.present && !f.ordinal ? (f.text.size() + 1) * sizeof(wchar_t) : 0; }

// Rounds up to a multiple of four: 6 becomes 8, and 8 stays 8.
size_t Align4(size_t n) { return (n + 3) & ~size_t(3); }

// Copies the texts and data into the block's tail and points the fields at
// them; `tail` advances, never past `end`.
tKXDLGTEXT Place(const Field& f, BYTE*& tail, const BYTE* end) {
  if (!f.present) return nullptr;
  if (f.ordinal) return MAKEINTRESOURCEW(f.value);
  const size_t n = (f.text.size() + 1) * sizeof(wchar_t);
  // A text that does not fit yields null, the same as an absent field.
  if (tail + n > end) return nullptr;
  memcpy(tail, f.text.c_str(), n);
  tKXDLGTEXT p = reinterpret_cast<tKXDLGTEXT>(tail);
  // Advances by the rounded size, the same rounding used when the block was measured. The two must
  // change together or the tail runs out of room.
  tail += Align4(n);
  return p;
}

}  // namespace

KX_EXTERN_C LPDLGTEMPLATEW KXAPI KxCreateDialogTemplate(tKXLANG* lang, const tKXDLGHEADER* header,
                                                        const tKXDLGITEM* items) {
  // A null item array is accepted only when the header announces no items.
  if (!header || (header->count && !items)) return nullptr;
  const int count = header->count > kMaxItems ? kMaxItems : header->count;
  TemplateWriter w;
  w.Dword(header->style);
  w.Dword(header->exStyle);
  w.Word(WORD(count));
  w.Rect(header->x, header->y, header->cx, header->cy);
  // In this header menu and class are plain numeric ids, so they are turned into ordinals here;
  // zero becomes an empty field.
  w.NameOrOrdinal(header->menu ? MAKEINTRESOURCEW(header->menu) : nullptr);
  w.NameOrOrdinal(header->wndClass ? MAKEINTRESOURCEW(header->wndClass) : nullptr);
  w.Text(TextOf(lang, header->title));
  if (header->style & DS_SETFONT) {
    // Without a font name the header's point size is ignored too, and the default pair is written
    // as a whole.
    const bool fallback = !header->fontName;
    w.Word(WORD(fallback ? kDefaultPoints : header->pointSize));
    w.Text(fallback ? kDefaultFace : TextOf(lang, header->fontName));
  }
  for (int i = 0; i < count; ++i) {
    const tKXDLGITEM& it = items[i];
    // The header and each item end after texts of varying length, so the boundary has to be
    // restored before every item.
    w.AlignDword();
    w.Dword(it.style);
    w.Dword(it.exStyle);
    w.Rect(it.x, it.y, it.cx, it.cy);
    w.Word(it.id);
    w.NameOrOrdinal(it.wndClass);
    w.Text(TextOf(lang, it.title));
    w.Word(0);  // no creation data
  }
  return w.Finish(nullptr);
}

KX_EXTERN_C LPDLGTEMPLATEW KXAPI KxCreateDialogTemplateEx(tKXLANG* lang, const tKXDLGHEADEREX* header,
                                                          const tKXDLGITEMEX* items, DWORD* size) {
  // Cleared first, so a failed call reports size 0 along with its null result.
  if (size) *size = 0;
  if (!header || (header->count && !items)) return nullptr;
  const int count = header->count > kMaxItems ? kMaxItems : header->count;
  TemplateWriter w;
  // Version 1 and the mark come first, then help id, extended style and style. The standard layout
  // has style before extended style, so the order of these writes matters.
  w.Word(1);
  w.Word(kOrdinalMark);
  w.Dword(header->helpId);
  w.Dword(header->exStyle);
  w.Dword(header->style);
  w.Word(WORD(count));
  w.Rect(header->x, header->y, header->cx, header->cy);
  w.NameOrOrdinal(header->menu);
  w.NameOrOrdinal(header->wndClass);
  w.Text(TextOf(lang, header->title));
  if (header->style & DS_SETFONT) {
    const bool fallback = !header->fontName;
    w.Word(fallback ? WORD(kDefaultPoints) : header->pointSize);
    w.Word(fallback ? WORD(FW_NORMAL) : header->weight);
    const BYTE italic = fallback ? 0 : header->italic, charset = fallback ? BYTE(DEFAULT_CHARSET) : header->charset;
    // Two single-byte fields share one word, italic in the low byte so that it comes first in
    // memory: italic 1 with charset 204 gives 0xCC01, stored as 01 CC.
    w.Word(WORD(italic | (charset << 8)));
    w.Text(fallback ? kDefaultFace : TextOf(lang, header->fontName));
  }
  for (int i = 0; i < count; ++i) {
    const tKXDLGITEMEX& it = items[i];
    w.AlignDword();
    w.Dword(it.helpId);
    w.Dword(it.exStyle);
    w.Dword(it.style);
    w.Rect(it.x, it.y, it.cx, it.cy);
    w.Dword(it.id);
    w.NameOrOrdinal(it.wndClass);
    w.Text(TextOf(lang, it.title));
    // A null data pointer forces the size to 0, so the size word never announces bytes that are
    // not written.
    const WORD n = it.data ? it.dataSize : 0;
    w.Word(n);
    if (n) w.Bytes(it.data, n);
  }
  return w.Finish(size);
}

KX_EXTERN_C DWORD KXAPI KxMapDialogTemplate(const void* templateBytes, DWORD size, tKXDLGMAP** map) {
  if (map) *map = nullptr;
  if (!templateBytes || !size || !map) return 0;
  ParsedTemplate t;
  // The whole template is parsed before any allocation, so a malformed one returns 0 with nothing
  // to release.
  if (!Parse(static_cast<const BYTE*>(templateBytes), size, &t)) return 0;
  // The block begins with the header and item records; texts and creation data follow in the tail.
  // One allocation holds everything, so a single GlobalFree of the map releases it.
  const size_t records = sizeof(tKXDLGHEADEREX) + t.items.size() * sizeof(tKXDLGITEMEX);
  Field face;
  // The default pair is reported as a null font name, the form in which the builders accept it.
  // The face is compared without regard to case.
  const bool defaultFont = t.hasFont && t.fixed.pointSize == kDefaultPoints && lstrcmpiW(t.face.c_str(), kDefaultFace) == 0;
  face.present = t.hasFont && !defaultFont && !t.face.empty();
  face.text = t.face;
  // Each piece is rounded on its own, because Place advances that way. Rounding just the total
  // would come out too small.
  size_t need = records + Align4(TextBytes(t.menu)) + Align4(TextBytes(t.cls)) + Align4(TextBytes(t.title)) +
                Align4(TextBytes(face));
  for (const ParsedItem& it : t.items)
    need += Align4(TextBytes(it.cls)) + Align4(TextBytes(it.title)) + Align4(it.data.size());
  // Twice the template's size, or more when the records and copies need it.
  const size_t blockSize = need > size_t(size) * 2 ? need : size_t(size) * 2;
  BYTE* block = static_cast<BYTE*>(GlobalAlloc(GPTR, blockSize));
  if (!block) return 0;
  const BYTE* end = block + blockSize;
  BYTE* tail = block + records;
  auto* out = reinterpret_cast<tKXDLGMAP*>(block);
  // This copies the header with null pointers; the Place calls after it fill them in and move the
  // tail forward.
  out->header = t.fixed;
  out->header.count = WORD(t.items.size());
  out->header.menu = Place(t.menu, tail, end);
  out->header.wndClass = Place(t.cls, tail, end);
  out->header.title = Place(t.title, tail, end);
  // A template without a font gets the same form as one with the default font: 8 points and no
  // name.
  if (!t.hasFont || defaultFont) {
    out->header.pointSize = kDefaultPoints;
    out->header.fontName = nullptr;
    if (!t.hasFont) out->header.weight = FW_NORMAL;
  } else {
    out->header.fontName = Place(face, tail, end);
  }
  for (size_t i = 0; i < t.items.size(); ++i) {
    tKXDLGITEMEX& o = out->items[i];
    // The assignment overwrites the whole record, so pointers and data size must be set after it.
    o = t.items[i].fixed;
    o.wndClass = Place(t.items[i].cls, tail, end);
    o.title = Place(t.items[i].title, tail, end);
    o.dataSize = WORD(t.items[i].data.size());
    o.data = nullptr;
    if (o.dataSize && tail + o.dataSize <= end) {
      memcpy(tail, t.items[i].data.data(), o.dataSize);
      o.data = tail;
      tail += Align4(o.dataSize);
    }
  }
  *map = out;
  // Counts just the header and item records, not the texts behind them or the block's full size.
  // Zero is the failure result.
  return DWORD(records);
}

// Returns the size and hands out a pointer to the resource data itself, a pair that fits the first
// two parameters of KxMapDialogTemplate. Unlike the builders' blocks, this memory must not be
// freed by the caller.
KX_EXTERN_C DWORD KXAPI KxDialogTemplateFromRCID(tKXLANG* lang, UINT id, const void** templateBytes) {
  if (templateBytes) *templateBytes = nullptr;
  HRSRC res = KxFindResource(lang, MAKEINTRESOURCEW(id), RT_DIALOG);
  if (!res) return 0;
  HGLOBAL loaded = KxLoadResource(lang, res);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  // A resource that cannot be loaded or locked gives the same result as one not found: size 0 and
  // a null pointer.
  if (!bytes) return 0;
  if (templateBytes) *templateBytes = bytes;
  return KxSizeofResource(lang, res);
}
