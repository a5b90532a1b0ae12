%YAML:1.0
---
# Face descriptor of the identification classifier: the face recognition network of the npm
# package @vladmandic/face-api 1.7.15 (dlib's ResNet face model, 128 values), run by our own
# loader and forward pass. The weights manifest below (and the binary file it names) lie beside
# this file; scripts/fetch-facenets.sh puts them there.
network: "face_recognition_model-weights_manifest.json"
