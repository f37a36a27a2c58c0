// cv::warpAffine on one thread for bench_image_warp: the 2048 x 2048 rotation by 30 degrees
// about the centre (inverse map, transparent border). Arguments: 8u|16u|32f nearest|linear|cubic.
// Prints the median process CPU seconds of one warp over 15 runs (as the bench counts its own).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int side = 2048;
  const int type = !std::strcmp(argv[1], "8u")    ? CV_8U
                   : !std::strcmp(argv[1], "16u") ? CV_16U
                                                  : CV_32F;
  const int inter = !std::strcmp(argv[2], "nearest") ? cv::INTER_NEAREST
                    : !std::strcmp(argv[2], "cubic") ? cv::INTER_CUBIC
                                                     : cv::INTER_LINEAR;
  cv::setNumThreads(1);
  cv::Mat src(side, side, type), dst(side, side, type, cv::Scalar(0));
  cv::randu(src, 0, 250);
  // destination to source: the inverse of the rotation about the centre
  const double a = 30 * 3.14159265358979323846 / 180, cs = std::cos(a), sn = std::sin(a);
  const double m = (side - 1) / 2.0;
  cv::Mat M = (cv::Mat_<double>(2, 3) << cs, sn, m - cs * m - sn * m, -sn, cs, m + sn * m - cs * m);
  std::vector<double> t;
  for (int i = 0; i < 15; ++i) {
    timespec t0, t1;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
    cv::warpAffine(src, dst, M, dst.size(), inter | cv::WARP_INVERSE_MAP, cv::BORDER_TRANSPARENT);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
    t.push_back(double(t1.tv_sec - t0.tv_sec) + 1e-9 * double(t1.tv_nsec - t0.tv_nsec));
  }
  std::sort(t.begin(), t.end());
  std::printf("%.9f\n", t[t.size() / 2]);
  return 0;
}
