/*
 * Builds a report-mode list view and fills it at construction with two columns and three fixed
 * rows; Shift_JIS texts are converted to UTF-16 through QorShiftJis and sent with the wide
 * list-view messages.
 */
#include "QorListView.h"

#include <commctrl.h>

#include <new>
#include <string>

#include "QorShiftJis.h"

namespace {

struct SampleRow {
  const char* name;
  const char* place;
};

const SampleRow sampleRows[] = {
    {"佐藤 花子", "札幌市"},
    {"鈴木 一郎", "名古屋市"},
    {"高橋 美咲", "福岡市"},
};

}  // namespace

QorListView::QorListView(HWND parent, const char* text, int id, DWORD exStyle, DWORD style)
    : QorWindow(parent, WC_LISTVIEWA, text, exStyle, style | WS_CHILD | WS_VISIBLE | LVS_REPORT,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), 0, nullptr) {
  insertColumn(0, 100, "名前");
  insertColumn(1, 200, "住所");
  // The bound of 3 must match the entries in sampleRows.
  for (int row = 0; row < 3; ++row) {
    std::wstring name = QorShiftJis::toWide(sampleRows[row].name);
    std::wstring place = QorShiftJis::toWide(sampleRows[row].place);
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.iSubItem = 0;
    // pszText needs a writable buffer; name stays alive until both messages of this row are sent.
    item.pszText = &name[0];
    // Inserting creates the row with its first column only; the second column is then set on that
    // existing row with the same item.
    QorSendMessageW(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    item.iSubItem = 1;
    item.pszText = &place[0];
    QorSendMessageW(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
}

QorListView::~QorListView() {}

QorListView* QorListView::create(HWND parent, const char* text, int id, DWORD exStyle,
                                 DWORD style) {
  return new (std::nothrow) QorListView(parent, text, id, exStyle, style);
}

void QorListView::insertColumn(int index, int width, const char* title) {
  std::wstring wide = QorShiftJis::toWide(title);
  LVCOLUMNW column = {};
  // LVCF_SUBITEM with iSubItem equal to index ties each column to the subitem of the same number.
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  column.fmt = LVCFMT_LEFT;
  column.cx = width;
  column.pszText = &wide[0];
  column.iSubItem = index;
  QorSendMessageW(LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
}

// The base constructor already installed the flow layout.
void QorListView::setDefaultLayoutManager() {}
