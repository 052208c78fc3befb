# Sourced by bench/readahead_bench.sh: installs, once, a fixed list of npm
# packages into $npm_cache/npm-tree-<hash of the list> and sets npm_tree to its
# node_modules. The hash covers the list and the install command, so that a
# changed list gets a tree of its own and an unchanged one is never installed
# twice. Made under another name and renamed when complete, so that an
# interrupted install never leaves a half tree that looks finished.
#
# The list: large, popular packages with many files (about 80 named, with what
# they pull in). Peer dependencies
# that do not agree with each other (Angular, React and Vue side by side) are
# left as they are (--legacy-peer-deps): the tree is a benchmark, not a program.

npm_packages='
"@angular/common": "17.3.8",
"@angular/compiler": "17.3.8",
"@angular/core": "17.3.8",
"@ant-design/icons": "5.3.7",
"@apollo/client": "3.10.3",
"@aws-sdk/client-dynamodb": "3.572.0",
"@aws-sdk/client-ec2": "3.572.0",
"@aws-sdk/client-s3": "3.572.0",
"@babel/core": "7.24.5",
"@babel/generator": "7.24.5",
"@babel/parser": "7.24.5",
"@babel/plugin-transform-runtime": "7.24.3",
"@babel/preset-env": "7.24.5",
"@babel/preset-react": "7.24.1",
"@babel/preset-typescript": "7.24.1",
"@babel/runtime": "7.24.5",
"@babel/standalone": "7.24.5",
"@babel/traverse": "7.24.5",
"@babel/types": "7.24.5",
"@carbon/icons": "11.40.0",
"@emotion/react": "11.11.4",
"@emotion/styled": "11.11.5",
"@fluentui/react": "8.118.0",
"@fortawesome/fontawesome-free": "6.5.2",
"@fortawesome/free-solid-svg-icons": "6.5.2",
"@google-cloud/storage": "7.11.0",
"@iconify-icons/ic": "1.2.13",
"@iconify-icons/mdi": "1.2.48",
"@material-ui/core": "4.12.4",
"@material-ui/icons": "4.11.3",
"@mdi/svg": "7.4.47",
"@mui/icons-material": "5.15.17",
"@mui/material": "5.15.17",
"@nestjs/common": "10.3.8",
"@nestjs/core": "10.3.8",
"@primer/octicons": "19.9.0",
"@tabler/icons": "3.3.0",
"@tabler/icons-react": "3.3.0",
"@tensorflow/tfjs": "4.19.0",
"@typescript-eslint/eslint-plugin": "7.8.0",
"@typescript-eslint/parser": "7.8.0",
"antd": "5.17.0",
"aws-sdk": "2.1620.0",
"bootstrap": "5.3.3",
"bootstrap-icons": "1.11.3",
"chart.js": "4.4.2",
"core-js": "3.37.0",
"d3": "7.9.0",
"date-fns": "3.6.0",
"date-fns-2": "npm:date-fns@2.30.0",
"echarts": "5.5.0",
"esbuild": "0.21.1",
"eslint": "8.57.0",
"eslint-plugin-import": "2.29.1",
"express": "4.19.2",
"firebase": "10.11.1",
"graphql": "16.8.1",
"highlight.js": "11.9.0",
"jest": "29.7.0",
"less": "4.2.0",
"lodash": "4.17.21",
"lodash-es": "4.17.21",
"lucide-react": "0.378.0",
"mathjs": "12.4.2",
"mocha": "10.4.0",
"moment": "2.30.1",
"monaco-editor": "0.48.0",
"mongoose": "8.3.4",
"office-ui-fabric-react": "7.204.0",
"pdfjs-dist": "4.2.67",
"postcss": "8.4.38",
"prettier": "3.2.5",
"ramda": "0.30.0",
"react": "18.3.1",
"react-dom": "18.3.1",
"react-icons": "5.2.1",
"rollup": "4.17.2",
"rxjs": "7.8.1",
"sass": "1.77.0",
"sequelize": "6.37.3",
"sinon": "17.0.1",
"svelte": "4.2.16",
"tailwindcss": "3.4.3",
"terser": "5.31.0",
"three": "0.164.1",
"typeorm": "0.3.20",
"typescript": "5.4.5",
"vite": "5.2.11",
"vue": "3.4.27",
"webpack": "5.91.0",
"webpack-cli": "5.1.4",
'
npm_install=(npm install --ignore-scripts --no-audit --no-fund --legacy-peer-deps)

npm_cache=${FERNWICK_BENCH_CACHE:-/var/cache/fernwick}
npm_hash=$(printf '%s\n%s\n' "$npm_packages" "${npm_install[*]}" | sha256sum | cut -c1-12)
npm_dir=$npm_cache/npm-tree-$npm_hash
npm_tree=$npm_dir/node_modules

if [[ ! -f $npm_dir/.made ]]; then
    command -v npm >/dev/null || { echo "$0: npm is missing (apt-get install npm)" >&2; exit 1; }
    echo "Installing the npm tree in $npm_dir (once)..." >&2
    rm -rf "$npm_dir.partial"
    mkdir -p "$npm_dir.partial"
    printf '{\n"name": "fernwick-bench-tree",\n"private": true,\n"dependencies": {%s}\n}\n' \
        "$(sed '/^$/d; s/,$//' <<<"$npm_packages" | paste -sd,)" >"$npm_dir.partial/package.json"
    (cd "$npm_dir.partial" && "${npm_install[@]}" >&2)
    rm -rf "$npm_dir"
    mv "$npm_dir.partial" "$npm_dir"
    find "$npm_tree" | wc -l | awk '{ print $1 " entries" }' >"$npm_dir/.made"
fi
