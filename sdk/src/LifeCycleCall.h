#pragma once
// Runs one life-cycle call of a module (Birth, Core, Death, a probe's read) for the engine.

#include <exception>

#include "DODOModule.h"
#include "DODOReport.h"

namespace dozeru::detail {

// False when the call ended in error: the error exception (already reported), or any other
// exception, which is reported here. The stop exception is an orderly end: true.
template <class Call>
bool CallReportingFailure(DODOModule& module, Call call) {
    try {
        call();
        return true;
    } catch (int code) {
        return code == DODO::StopException;
    } catch (const std::exception& e) {
        module.Report(e.what(), DODO::ReportErrorLevel);
    } catch (...) {
        module.Report("an exception of unknown type ended the call", DODO::ReportErrorLevel);
    }
    return false;
}

}  // namespace dozeru::detail
