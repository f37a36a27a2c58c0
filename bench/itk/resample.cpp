// Peer of bench_volume_warp: ITK's ResampleImageFilter with an Euler3DTransform rotating a
// side^3 volume by 20 degrees about z through its centre, nearest or linear, on one thread.
// Usage: itk_resample 8u|32f 0|1 side; prints the best of three runs in seconds.
#include <itkEuler3DTransform.h>
#include <itkImage.h>
#include <itkLinearInterpolateImageFunction.h>
#include <itkMultiThreaderBase.h>
#include <itkNearestNeighborInterpolateImageFunction.h>
#include <itkResampleImageFilter.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

// Fills a cube with seeded random voxels, resamples it through a rotation about its centre and
// returns the shortest of three timed updates. main picks the voxel type from the first argument
// and prints that time as a single number.
template <class T>
double run(int order, int side) {
  using Image = itk::Image<T, 3>;
  auto image = Image::New();
  typename Image::RegionType region;
  region.SetSize({{static_cast<itk::SizeValueType>(side), static_cast<itk::SizeValueType>(side),
                   static_cast<itk::SizeValueType>(side)}});
  image->SetRegions(region);
  image->Allocate();
  std::mt19937 rng(1);
  T* data = image->GetBufferPointer();
  // size_t comes first because side^3 overflows int from side 1291 on; values 0 to 199 fit both
  // voxel types.
  for (size_t i = 0, n = size_t(side) * side * side; i < n; ++i) data[i] = T(rng() % 200);

  auto transform = itk::Euler3DTransform<double>::New();
  // Voxel indices are the coordinates under default spacing and origin, so a side of 256 turns
  // about 127.5.
  const double c = (side - 1) / 2.0;
  typename itk::Euler3DTransform<double>::InputPointType centre;
  centre[0] = centre[1] = centre[2] = c;
  transform->SetCenter(centre);
  // The filter maps output points back to input points, so the angle is negated to turn the
  // content by +20 degrees; it is in radians.
  transform->SetRotation(0, 0, -20 * M_PI / 180);

  auto filter = itk::ResampleImageFilter<Image, Image, double>::New();
  filter->SetInput(image);
  filter->SetTransform(transform);
  filter->SetSize(region.GetSize());
  filter->SetDefaultPixelValue(0);
  filter->SetNumberOfWorkUnits(1);
  if (order == 0)
    filter->SetInterpolator(itk::NearestNeighborInterpolateImageFunction<Image, double>::New());
  else
    filter->SetInterpolator(itk::LinearInterpolateImageFunction<Image, double>::New());
  double best = 1e30;
  for (int k = 0; k < 3; ++k) {
    // Without this the second and third Update would find the output current and do no work, and
    // best would be close to zero.
    filter->Modified();
    const auto t0 = std::chrono::steady_clock::now();
    filter->Update();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  itk::MultiThreaderBase::SetGlobalDefaultNumberOfThreads(1);
  const int order = std::atoi(argv[2]), side = std::atoi(argv[3]);
  // Any first argument other than 8u selects float.
  const double s = std::strcmp(argv[1], "8u") == 0 ? run<unsigned char>(order, side)
                                                   : run<float>(order, side);
  std::printf("%.9f\n", s);
  return 0;
}
