#include "QorLabel.h"

#include <cstdlib>
#include <new>

QorLabel::QorLabel(HWND parent, const char* text, DWORD style, int id)
    : QorWindow(parent, "STATIC", text, 0,
                style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), 0, nullptr) {}

QorLabel::~QorLabel() {}

QorLabel* QorLabel::create(HWND parent, const char* text, DWORD style, int id) {
    return new (std::nothrow) QorLabel(parent, text, style, id);
}

void QorLabel::getPreferredSize(QorDimension& size) const {
    if (isSetFlag(QOR_FLAG_PREFERRED_SIZE)) {
        QorWindow::getPreferredSize(size);
        return;
    }
    // getText is not const: it only reads the native window.
    char* text = const_cast<QorLabel*>(this)->getText();
    getTextSize(text != nullptr ? text : "", size);
    std::free(text);
}

LRESULT QorLabel::wm_command(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    return filterOwnCommand(hwnd, wParam, lParam);
}

// The base constructor already installed the flow layout.
void QorLabel::setDefaultLayoutManager() {}
