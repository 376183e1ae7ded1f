/*
 * Maps each cancel reason to the words the log records; None and any unknown value give "".
 */
#include "platform/CancelFlag.h"

const char* CancelFlag::text(Reason reason) {
  switch (reason) {
    case Exit: return "終了のため送信を中断しました";
    case Session: return "ログオフのため送信を中断しました";
    case Suspend: return "スリープのため送信を中断しました";
    case Journal: return "送信の記録を書き込めないため送信を中断しました";
    default: return "";
  }
}
