#include "facefinder.h"

#include <opencv2/imgproc.hpp>

#include <dlib/opencv/cv_image.h>

#include <algorithm>
#include <cmath>

namespace {

// The detector's window is 80 pixels; a followed face is scaled to a little more than that,
// so that three pyramid levels cover it shrinking by a fifth or growing by two fifths
// between frames.
constexpr double nearFaceSize = 90.0;
constexpr unsigned long nearPyramidLevels = 3;
// The region searched around the last face, in face sizes on each side.
constexpr double nearMargin = 0.35;
// Whole-frame searches while a face is followed, so a second, closer face is not missed.
constexpr int wholeSearchInterval = 100;
// Frames wider than this are searched whole at reduced size.
constexpr int wholeMaxWidth = 1280;
// While no face is followed, a frame is first searched at half size over a pyramid of coarser
// steps, with a lowered threshold so that a face the full search would find is not missed;
// only a hit is searched again at full size. A quarter of the pixels over half the levels:
// about a seventh of the cost. A face sliding in from the edge is seen by the coarse look from
// its first full-size hit on with thresholds down to about -0.5 (faces between two pyramid
// levels score lower); the margin below that costs no false hits on the moving test pattern.
// Faces too small for the halved frame (under about 170 pixels of the frame as the whole search
// sees it: the 80-pixel window doubled, with a margin) are caught by the full search every
// idleWholeInterval frames, and followed from then on.
constexpr double coarseScale = 0.5;
constexpr double coarseThreshold = -1.0;
constexpr int idleWholeInterval = 25;

// Picks the largest box: the person in front of the camera.
bool pickLargest(const std::vector<dlib::rect_detection> &found, dlib::rectangle *box,
                 double *score)
{
    if (found.empty())
        return false;
    const auto best =
        std::max_element(found.begin(), found.end(), [](const auto &a, const auto &b) {
            return a.rect.area() < b.rect.area();
        });
    *box = best->rect;
    *score = best->detection_confidence;
    return true;
}

cv::Rect toCv(const dlib::rectangle &r, double scale, cv::Point offset)
{
    return cv::Rect(int(std::lround(r.left() / scale)) + offset.x,
                    int(std::lround(r.top() / scale)) + offset.y,
                    int(std::lround(r.width() / scale)), int(std::lround(r.height() / scale)));
}

} // namespace

FaceFinder::FaceFinder() : FaceFinder(prototype()) { }

// dlib's detector comes as a compressed string that takes most of a second to decode, and the
// reduced detectors' filters are factorised again from its weights; the batch makes a finder
// per video. The first finder of the process is built once and every finder copies it, which
// only reads it, so finders may be made on any thread.
const FaceFinder &FaceFinder::prototype()
{
    static const FaceFinder finder(dlib::get_frontal_face_detector());
    return finder;
}

FaceFinder::FaceFinder(const dlib::frontal_face_detector &detector) : m_wholeDetector(detector)
{
    Detector::image_scanner_type scanner;
    scanner.copy_configuration(m_wholeDetector.get_scanner());
    scanner.set_max_pyramid_levels(nearPyramidLevels);
    std::vector<Detector::feature_vector_type> weights;
    for (unsigned long i = 0; i < m_wholeDetector.num_detectors(); ++i)
        weights.push_back(m_wholeDetector.get_w(i));
    m_nearDetector = Detector(scanner, m_wholeDetector.get_overlap_tester(), weights);

    const Detector::image_scanner_type &whole = m_wholeDetector.get_scanner();
    CoarseDetector::image_scanner_type coarse;
    coarse.set_detection_window_size(whole.get_detection_window_width(),
                                     whole.get_detection_window_height());
    coarse.set_padding(whole.get_padding());
    coarse.set_cell_size(whole.get_cell_size());
    coarse.set_nuclear_norm_regularization_strength(
        whole.get_nuclear_norm_regularization_strength());
    coarse.set_min_pyramid_layer_size(whole.get_min_pyramid_layer_width(),
                                      whole.get_min_pyramid_layer_height());
    coarse.set_max_pyramid_levels(whole.get_max_pyramid_levels());
    m_coarseDetector = CoarseDetector(coarse, m_wholeDetector.get_overlap_tester(), weights);
    reset();
}

void FaceFinder::reset()
{
    m_last = cv::Rect();
    // A new sequence starts with a full search, whatever the coarse look would say.
    m_framesSinceWhole = idleWholeInterval;
}

bool FaceFinder::find(const cv::Mat &grey, cv::Rect *face, double *score)
{
    if (featureless(grey)) {
        reset();
        return false;
    }
    bool found = false;
    if (!m_last.empty() && m_framesSinceWhole < wholeSearchInterval)
        found = searchNear(grey, face, score);
    // A followed face that was lost is searched for in the whole frame at once.
    const bool wholeDue = !m_last.empty() || m_framesSinceWhole >= idleWholeInterval;
    if (!found && (wholeDue || glimpse(grey))) {
        found = searchWhole(grey, 1.0, face, score);
        m_framesSinceWhole = 0;
    } else {
        ++m_framesSinceWhole;
    }
    if (found && !m_last.empty())
        *face = steadied(m_last, *face);
    m_last = found ? *face : cv::Rect();
    return found;
}

cv::Rect FaceFinder::steadied(const cv::Rect &last, const cv::Rect &found)
{
    // The detector's box wobbles by a few pixels from frame to frame even on a still face,
    // and the landmarks wobble with it; small moves are halved, real ones pass at once.
    const double size = std::max(1, last.width);
    const double moved = std::max({ std::abs(found.x - last.x), std::abs(found.y - last.y),
                                    std::abs(found.width - last.width) });
    if (moved > 0.08 * size)
        return found;
    return cv::Rect((found.x + last.x) / 2, (found.y + last.y) / 2, (found.width + last.width) / 2,
                    (found.height + last.height) / 2);
}

bool FaceFinder::findInStill(const cv::Mat &grey, cv::Rect *face, double *score)
{
    reset();
    if (featureless(grey))
        return false;
    if (searchWhole(grey, 1.0, face, score))
        return true;
    // Faces under the detector's 80-pixel window are found in the doubled image.
    return std::max(grey.cols, grey.rows) <= 800 && searchWhole(grey, 2.0, face, score);
}

bool FaceFinder::searchWhole(const cv::Mat &grey, double upscale, cv::Rect *face, double *score)
{
    ++m_wholeSearches;
    double scale = upscale;
    if (grey.cols * scale > wholeMaxWidth)
        scale = double(wholeMaxWidth) / grey.cols;
    cv::Mat image = grey;
    if (scale != 1.0)
        cv::resize(grey, image, cv::Size(), scale, scale,
                   scale < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
    std::vector<dlib::rect_detection> found;
    m_wholeDetector(dlib::cv_image<unsigned char>(image), found);
    dlib::rectangle box;
    if (!pickLargest(found, &box, score))
        return false;
    *face = toCv(box, scale, cv::Point());
    return true;
}

bool FaceFinder::glimpse(const cv::Mat &grey)
{
    const double scale = std::min(coarseScale, coarseScale * wholeMaxWidth / grey.cols);
    cv::Mat image;
    cv::resize(grey, image, cv::Size(), scale, scale, cv::INTER_AREA);
    if (image.cols < 80 || image.rows < 80)
        return true;
    std::vector<dlib::rect_detection> found;
    m_coarseDetector(dlib::cv_image<unsigned char>(image), found, coarseThreshold);
    return !found.empty();
}

bool FaceFinder::searchNear(const cv::Mat &grey, cv::Rect *face, double *score)
{
    const int margin = int(std::lround(std::max(m_last.width, m_last.height) * nearMargin));
    const cv::Rect region =
        (m_last + cv::Size(2 * margin, 2 * margin) - cv::Point(margin, margin)) &
        cv::Rect(0, 0, grey.cols, grey.rows);
    if (region.width < 40 || region.height < 40)
        return false;
    const double scale = std::min(1.0, nearFaceSize / std::max(1, m_last.width));
    cv::Mat image = grey(region);
    if (scale < 1.0)
        cv::resize(grey(region), image, cv::Size(), scale, scale, cv::INTER_AREA);
    if (image.cols < 80 || image.rows < 80)
        return false;
    std::vector<dlib::rect_detection> found;
    Detector &detector = scale < 1.0 ? m_nearDetector : m_wholeDetector;
    detector(dlib::cv_image<unsigned char>(image), found);
    dlib::rectangle box;
    if (!pickLargest(found, &box, score))
        return false;
    *face = toCv(box, scale, region.tl());
    return true;
}

bool FaceFinder::featureless(const cv::Mat &grey)
{
    // A face needs some contrast; a blank or uniformly grey frame is rejected without the
    // cost of a search.
    cv::Mat small;
    cv::resize(grey, small, cv::Size(80, 60), 0, 0, cv::INTER_AREA);
    cv::Scalar mean, deviation;
    cv::meanStdDev(small, mean, deviation);
    return deviation[0] < 2.0;
}
