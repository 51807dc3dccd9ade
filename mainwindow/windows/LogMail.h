#pragma once

class TMainFrm;

// Mails the current run log as the log settings say (the main window's `MailLog`): the summary
// of the run as the body, the log attached, the conversation shown in `MailCommWnd`. The
// conversation runs on a worker thread; the window stays responsive, and the call returns when
// the conversation has ended or after 60 seconds at most. A failure never changes the run's
// result: SMTP errors end up in the conversation, a log that cannot be read in a count-down box.
void MailRunLog(TMainFrm& frm);
