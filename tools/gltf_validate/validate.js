// Runs the Khronos glTF validator over every .glb and .gltf under the given
// folders (or the given files) and fails when any of them has an error.
// Warnings, infos and hints are counted and listed by code, not fatal.
//
//   node validate.js CONTENT_ROOT [--stamp FILE]
"use strict";
const fs = require("fs");
const path = require("path");

let validator;
try {
    validator = require("gltf-validator");
} catch (e) {
    console.error("gltf-validate: the gltf-validator package is missing: run scripts/setup");
    process.exit(2);
}

const SEVERITY = ["error", "warning", "info", "hint"];

function modelsUnder(entry, out) {
    const st = fs.statSync(entry);
    if (st.isDirectory()) {
        for (const name of fs.readdirSync(entry).sort()) modelsUnder(path.join(entry, name), out);
    } else if (/\.(glb|gltf)$/i.test(entry)) {
        out.push(entry);
    }
    return out;
}

async function main(argv) {
    const roots = [];
    let stamp = null;
    for (let i = 0; i < argv.length; ++i) {
        if (argv[i] === "--stamp" && i + 1 < argv.length) stamp = argv[++i];
        else roots.push(argv[i]);
    }
    if (roots.length === 0) {
        console.error("usage: node validate.js FOLDER_OR_FILE... [--stamp FILE]");
        return 2;
    }
    const files = [];
    for (const root of roots) modelsUnder(root, files);
    if (files.length === 0) {
        console.error("gltf-validate: no .glb or .gltf under " + roots.join(", "));
        return 1;
    }
    let errors = 0;
    let failed = 0;
    const lesser = {};
    for (const file of files) {
        const bytes = new Uint8Array(fs.readFileSync(file));
        let report;
        try {
            report = await validator.validateBytes(bytes, {
                uri: path.basename(file),
                maxIssues: 0,
                writeTimestamp: false,
                externalResourceFunction: (uri) =>
                    new Promise((resolve, reject) => {
                        // Only files beside the model: a URI never leads out of its folder.
                        const name = decodeURIComponent(uri);
                        if (name.includes("..") || path.isAbsolute(name)) {
                            reject("external resource outside the model's folder: " + uri);
                            return;
                        }
                        fs.readFile(path.join(path.dirname(file), name), (err, data) =>
                            err ? reject(err.toString()) : resolve(new Uint8Array(data)));
                    }),
            });
        } catch (e) {
            console.error(file + ": not readable as glTF: " + e);
            ++errors;
            ++failed;
            continue;
        }
        const bad = report.issues.messages.filter((m) => m.severity === 0);
        for (const m of report.issues.messages) {
            if (m.severity !== 0) {
                const key = SEVERITY[m.severity] + " " + m.code;
                lesser[key] = (lesser[key] || 0) + 1;
            }
        }
        if (bad.length) {
            ++failed;
            errors += bad.length;
            console.error(file + ": " + bad.length + " error(s)");
            for (const m of bad.slice(0, 20)) console.error("  " + m.code + " " + (m.pointer || "") + ": " + m.message);
            if (bad.length > 20) console.error("  ... and " + (bad.length - 20) + " more");
        }
    }
    const codes = Object.keys(lesser).sort();
    const others = codes.length ? " (allowed: " + codes.map((c) => c + " x" + lesser[c]).join(", ") + ")" : "";
    console.log("gltf-validate: " + files.length + " files, " + failed + " with errors, " + errors + " errors" + others);
    if (errors) return 1;
    if (stamp) fs.writeFileSync(stamp, "");
    return 0;
}

main(process.argv.slice(2)).then((code) => process.exit(code));
