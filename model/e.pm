%YAML:1.0
---
# Score model. A person's distance d is the smallest descriptor distance (1 - cosine) between
# the face and the person's images; r is d over the distance of the nearest other person of the
# database (0 when there is no other person). The score in percent is
#   100 * sigmoid((distanceCentre - d) / distanceScale) * sigmoid((ratioCentre - r) / ratioScale)
# so a person scores high only when the face is close to them and clearly closer to them than to
# anyone else. The ratio carries most of the decision: on eye-aligned 160x160 photographs the
# same person comes out at r below 0.83, a stranger between two enrolled persons near 1, which
# puts the thresholds 70 and 80 between them.
distanceCentre: 0.42
distanceScale: 0.02
ratioCentre: 0.90
ratioScale: 0.03
