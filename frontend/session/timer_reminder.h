#pragma once

// The reminder timer of upper-case entry's timer commands: one per process, so a reminder comes
// also after the document that set it was closed.

#include <string_view>

namespace tolvane::frontend {

inline constexpr char kTimerReminderTitle[] = "栖桐输入法 · 计时提醒";
inline constexpr char kTimerReminderText[] = "设定的时间到了。";

// Schedules a «Ds<minutes>» command on the process-wide timer, made on first use; false when
// the text gives no delay. When the time comes the reminder alert shows on the main thread
// without holding up key handling.
bool TLScheduleTimerCommand(std::u16string_view command);

// Shows the reminder alert (main thread); it stays until dismissed and does not block the
// caller. Without a display it shows nothing.
void TLShowTimerReminder();

}  // namespace tolvane::frontend
