// Something that can be asked to stop (a task), and asked whether it has been.
#pragma once

namespace vantri_1_4 {

class ICancelable {
public:
    virtual void cancel() = 0;
    virtual bool isCanceled() = 0;

protected:
    ~ICancelable() = default;
};

} // namespace vantri_1_4
