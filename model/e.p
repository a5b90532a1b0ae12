%YAML:1.0
---
# Face descriptor of the identification classifier: uniform-grid LBP histograms (OpenCV's
# LBPH) fused with a HOG descriptor, both on the normalised grey face.
lbpRadius: 1
lbpNeighbours: 8
lbpGrid: 8
lbpWeight: 0.7071
hogCell: 16
hogBlock: 32
hogBins: 9
hogWeight: 0.7071
