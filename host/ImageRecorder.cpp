/*
 * Records each probed image through an ImageSequenceWriter and keeps the first failure, from a
 * write or from the close, for Close to report.
 */
#include "ImageRecorder.h"

#include "DODOGuards.h"

namespace dozeru {

ImageRecorder::ImageRecorder(const std::string& csvPath, const FileCalls& calls)
    : m_writer(CreateParentFolders(csvPath), calls) {}

void ImageRecorder::Attach(HostProbe& probe) {
    probe.SetCallback([this](DODOIOElt& element) {
        const _IplImage& image = *DODO::GetIOElementPointer<_IplImage>(&element, 0, true);
        std::string error;
        // Only the first error is kept, because once a failed write ends the recording every later
        // Write also fails.
        if (!m_writer.Write(element.Timestamp(), image, error) && m_firstError.empty()) m_firstError = error;
    });
}

bool ImageRecorder::Close(std::string& error) {
    std::string closeError;
    if (!m_writer.Close(closeError) && m_firstError.empty()) m_firstError = closeError;
    if (m_firstError.empty()) return true;
    error = m_firstError;
    return false;
}

}  // namespace dozeru
