// Runs the face-api package's own networks (its bundled TensorFlow.js on the pure JavaScript CPU
// backend) on the network inputs that `sorvex-facenets inputs` wrote, and prints one line per
// input: the file name and the outputs (expression probabilities in the network's class order,
// or the 128 descriptor values).
//
//   node reference.cjs PACKAGE_DIR MODEL_DIR INPUT_DIR > reference.txt
//
// The browser bundle is evaluated in a context of its own, where it takes itself for a browser
// and needs nothing from node (tfjs-node is native code and not used).
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

function loadFaceApi(packageDir) {
  const context = {
    console, TextEncoder, TextDecoder, setTimeout, clearTimeout, setInterval, clearInterval, fetch,
    performance,
  };
  context.globalThis = context;
  context.self = context;
  context.window = context;
  context.document = {};
  // Only tensors are fed in; the image classes just have to exist for the browser check.
  for (const name of ['HTMLImageElement', 'HTMLCanvasElement', 'HTMLVideoElement', 'ImageData',
    'CanvasRenderingContext2D', 'Image', 'Video', 'Canvas']) {
    context[name] = class {};
  }
  vm.createContext(context);
  const source = fs.readFileSync(path.join(packageDir, 'dist', 'face-api.js'), 'utf8');
  vm.runInContext(`${source}\n;globalThis.faceapi = faceapi;`, context);
  // Typed arrays must come from the bundle's own context to pass its type checks.
  context.faceapi.bytes = (data) => vm.runInContext('Uint8Array', context).from(data);
  context.faceapi.ints = (data) => vm.runInContext('Int32Array', context).from(data);
  return context.faceapi;
}

function readPpm(file) {
  const bytes = fs.readFileSync(file);
  const header = bytes.toString('latin1', 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  if (!header || header[3] !== '255') throw new Error(`not an 8-bit PPM: ${file}`);
  const width = Number(header[1]);
  const height = Number(header[2]);
  const pixels = bytes.subarray(header[0].length, header[0].length + width * height * 3);
  return { width, height, pixels };
}

function loadNet(faceapi, net, modelDir, name) {
  const manifest = JSON.parse(fs.readFileSync(path.join(modelDir, `${name}-weights_manifest.json`)));
  const weights = {};
  for (const group of manifest) {
    const data = Buffer.concat(group.paths.map((p) => fs.readFileSync(path.join(modelDir, p))));
    const buffer = faceapi.bytes(data).buffer;
    Object.assign(weights, faceapi.tf.io.decodeWeights(buffer, group.weights));
  }
  net.loadFromWeightMap(weights);
}

async function main() {
  const [packageDir, modelDir, inputDir] = process.argv.slice(2);
  const faceapi = loadFaceApi(packageDir);
  const tf = faceapi.tf;
  await tf.setBackend('cpu');
  await tf.ready();
  loadNet(faceapi, faceapi.nets.faceExpressionNet, modelDir, 'face_expression_model');
  loadNet(faceapi, faceapi.nets.faceRecognitionNet, modelDir, 'face_recognition_model');
  const files = fs.readdirSync(inputDir).filter((f) => f.endsWith('.ppm')).sort();
  for (const file of files) {
    const image = readPpm(path.join(inputDir, file));
    const input = tf.tensor3d(faceapi.ints(image.pixels), [image.height, image.width, 3], 'int32');
    let values;
    if (file.includes('.expression.')) {
      const result = await faceapi.nets.faceExpressionNet.predictExpressions(input);
      const order = ['neutral', 'happy', 'sad', 'angry', 'fearful', 'disgusted', 'surprised'];
      values = order.map((key) => result[key]);
    } else {
      values = Array.from(await faceapi.nets.faceRecognitionNet.computeFaceDescriptor(input));
    }
    input.dispose();
    console.log([file, ...values.map((v) => v.toPrecision(7))].join(' '));
  }
}

main().catch((error) => {
  console.error(String(error && error.stack ? error.stack : error));
  process.exit(1);
});
