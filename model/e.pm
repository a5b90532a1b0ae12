%YAML:1.0
---
# Score model. A person's distance d is the Euclidean distance between the face's descriptor and
# the mean descriptor of the person's images. The score in percent is
#   100 * sigmoid((distanceCentre - d) / distanceScale)
# Measured on the fixture identities (40 persons with three enrolled photos, 80 other photos of
# them, 38 strangers' photos with a face found): the persons' own photos lie mostly below 0.46,
# the strangers' nearest person beyond 0.47. With these values a score of 70 (the threshold
# setting's default) is d = 0.466, 80 is 0.445 and 90 is 0.412.
distanceCentre: 0.50
distanceScale: 0.04
