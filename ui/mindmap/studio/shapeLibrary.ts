import type { CanvasNodeData } from '../model/types';

export type ShapeNodeType = 'mind' | 'flowchart' | 'uml' | 'milestone' | 'icon' | 'aws' | 'standaloneIcon';

export interface ShapeEntry {
  id: string;
  name: string;
  /** `set:name` of a bundled icon. */
  icon: string;
  category: string;
  nodeType: ShapeNodeType;
  data?: Partial<CanvasNodeData>;
}

export const CATEGORY_ORDER = [
  'General',
  'Mind Map',
  '🎨 Tech Stack',
  'Flowchart',
  'UML',
  '☁️ AWS',
  '🔵 Google Cloud',
  '🔷 Azure',
  'Icons',
  'Databases',
  'Languages',
  'Frameworks',
  'DevOps',
  'Cloud',
  'Infrastructure',
] as const;

export const INITIALLY_EXPANDED: readonly string[] = ['General', 'Flowchart', 'Mind Map', '🎨 Tech Stack'];

type Row = [name: string, icon: string];

const slug = (text: string) =>
  text
    .toLowerCase()
    .replace(/\+/g, 'plus')
    .replace(/#/g, 'sharp')
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-|-$/g, '');

function group(category: string, nodeType: ShapeNodeType, rows: Row[], data?: (row: Row) => Partial<CanvasNodeData>): ShapeEntry[] {
  return rows.map((row) => ({ id: `${slug(category)}-${slug(row[0])}`, name: row[0], icon: row[1], category, nodeType, ...(data && { data: data(row) }) }));
}

const logos = (rows: Array<[string, string]>): Row[] => rows.map(([name, icon]) => [name, `logos:${icon}`]);
const tabler = (rows: Array<[string, string]>): Row[] => rows.map(([name, icon]) => [name, `tabler:${icon}`]);
const standalone = (size = 48) => (): Partial<CanvasNodeData> => ({ size });

/** Everything the "Shapes" panel offers, in category order. */
export const SHAPE_LIBRARY: readonly ShapeEntry[] = [
  ...group('General', 'mind', tabler([['Rectangle', 'square'], ['Circle', 'circle'], ['Diamond', 'diamond'], ['Triangle', 'triangle'], ['Hexagon', 'hexagon'], ['Star', 'star'], ['Square', 'square'], ['Oval', 'oval']])),
  ...group('Mind Map', 'mind', tabler([['Idea', 'bulb'], ['Goal', 'target'], ['Task', 'checkbox'], ['Question', 'help'], ['Problem', 'alert-triangle'], ['Solution', 'tool'], ['Benefit', 'thumb-up']])),
  ...group('Mind Map', 'milestone', tabler([['Milestone', 'flag']])),
  ...group(
    '🎨 Tech Stack',
    'standaloneIcon',
    logos([['React', 'react'], ['Vue', 'vue'], ['Angular', 'angular-icon'], ['Svelte', 'svelte-icon'], ['Next.js', 'nextjs-icon'], ['Node.js', 'nodejs-icon'], ['TypeScript', 'typescript-icon'], ['JavaScript', 'javascript'], ['Python', 'python'], ['Go', 'go'], ['Rust', 'rust'], ['Java', 'java'], ['Docker', 'docker-icon'], ['Kubernetes', 'kubernetes'], ['GraphQL', 'graphql'], ['Tailwind CSS', 'tailwindcss-icon'], ['Vite', 'vitejs'], ['Webpack', 'webpack'], ['Redux', 'redux'], ['Figma', 'figma']]),
    standalone(),
  ),
  ...group('Flowchart', 'flowchart', tabler([['Process', 'square-rounded'], ['Decision', 'diamond'], ['Start/End', 'player-play'], ['Input/Output', 'arrows-right-left'], ['Connector', 'circle-dot'], ['Data', 'database'], ['Document', 'file-text'], ['Delay', 'clock']])),
  ...group('UML', 'uml', tabler([['Class', 'box'], ['Interface', 'components'], ['Abstract Class', 'box-model'], ['Package', 'package'], ['Actor', 'user'], ['Use Case', 'oval']])),
  ...group('☁️ AWS', 'aws', [['Load Balancer', 'aws.alb'], ['EC2 Instance', 'aws.ec2']], ([, icon]) => ({ icon, subtitle: icon === 'aws.alb' ? 'Application Load Balancer' : 'Compute' })),
  ...group(
    '☁️ AWS',
    'standaloneIcon',
    logos([['Lambda', 'aws-lambda'], ['S3', 'aws-s3'], ['DynamoDB', 'aws-dynamodb'], ['RDS', 'aws-rds'], ['API Gateway', 'aws-api-gateway'], ['CloudFront', 'aws-cloudfront'], ['SQS', 'aws-sqs'], ['SNS', 'aws-sns'], ['ECS', 'aws-ecs'], ['EKS', 'aws-eks'], ['Route 53', 'aws-route53'], ['CloudWatch', 'aws-cloudwatch'], ['IAM', 'aws-iam'], ['Cognito', 'aws-cognito'], ['VPC', 'aws-vpc'], ['Fargate', 'aws-fargate'], ['Step Functions', 'aws-step-functions'], ['Kinesis', 'aws-kinesis']]),
    standalone(),
  ),
  ...group(
    '🔵 Google Cloud',
    'standaloneIcon',
    logos([['Google Cloud', 'google-cloud'], ['Cloud Functions', 'google-cloud-functions'], ['Cloud Run', 'google-cloud-run'], ['Cloud Platform', 'google-cloud-platform'], ['Firebase', 'firebase'], ['Analytics', 'google-analytics'], ['Maps', 'google-maps'], ['Drive', 'google-drive']]),
    standalone(),
  ),
  ...group('🔷 Azure', 'standaloneIcon', logos([['Azure', 'microsoft-azure'], ['Azure Icon', 'azure-icon'], ['Microsoft', 'microsoft-icon'], ['Power BI', 'microsoft-power-bi'], ['Teams', 'microsoft-teams'], ['Windows', 'microsoft-windows-icon']]), standalone()),
  ...group(
    'Icons',
    'icon',
    tabler([['User', 'user'], ['Users', 'users'], ['Server', 'server'], ['Database', 'database'], ['Cloud', 'cloud'], ['Lock', 'lock'], ['Mail', 'mail'], ['Settings', 'settings'], ['Shield', 'shield'], ['World', 'world'], ['Desktop', 'device-desktop'], ['Mobile', 'device-mobile'], ['API', 'api'], ['Chart', 'chart-bar'], ['Notification', 'bell'], ['Search', 'search'], ['Code', 'code'], ['Branch', 'git-branch'], ['Key', 'key'], ['Folder', 'folder'], ['Home', 'home'], ['Message', 'message'], ['Payment', 'credit-card'], ['Cart', 'shopping-cart'], ['CPU', 'cpu'], ['Network', 'network'], ['Router', 'router'], ['Wi-Fi', 'wifi'], ['File', 'file'], ['GitHub', 'brand-github']]),
    () => ({ color: '#4f46e5' }),
  ),
  ...group('Databases', 'standaloneIcon', logos([['PostgreSQL', 'postgresql'], ['MySQL', 'mysql-icon'], ['MongoDB', 'mongodb-icon'], ['Redis', 'redis'], ['SQLite', 'sqlite'], ['MariaDB', 'mariadb-icon'], ['Elasticsearch', 'elasticsearch'], ['Cassandra', 'cassandra'], ['Neo4j', 'neo4j'], ['CouchDB', 'couchdb'], ['InfluxDB', 'influxdb'], ['Supabase', 'supabase-icon']]), standalone()),
  ...group(
    'Languages',
    'standaloneIcon',
    logos([['C', 'c'], ['C++', 'c-plusplus'], ['C#', 'c-sharp'], ['PHP', 'php'], ['Ruby', 'ruby'], ['Kotlin', 'kotlin-icon'], ['Swift', 'swift'], ['Dart', 'dart'], ['Scala', 'scala'], ['Haskell', 'haskell-icon'], ['Elixir', 'elixir'], ['Lua', 'lua'], ['Perl', 'perl'], ['R', 'r-lang'], ['Bash', 'bash-icon'], ['HTML5', 'html-5'], ['CSS3', 'css-3'], ['Erlang', 'erlang']]),
    standalone(),
  ),
  ...group(
    'Frameworks',
    'standaloneIcon',
    logos([['Django', 'django-icon'], ['Flask', 'flask'], ['Rails', 'rails'], ['Spring', 'spring-icon'], ['Laravel', 'laravel'], ['Express', 'express'], ['NestJS', 'nestjs'], ['FastAPI', 'fastapi-icon'], ['Flutter', 'flutter'], ['Ionic', 'ionic-icon'], ['Nuxt', 'nuxt-icon'], ['Remix', 'remix-icon'], ['Astro', 'astro-icon'], ['Gatsby', 'gatsby'], ['Ember', 'ember-tomster'], ['SolidJS', 'solidjs-icon'], ['Qwik', 'qwik-icon'], ['.NET', 'dotnet']]),
    standalone(),
  ),
  ...group(
    'DevOps',
    'standaloneIcon',
    logos([['GitHub', 'github-icon'], ['GitLab', 'gitlab'], ['Jenkins', 'jenkins'], ['GitHub Actions', 'github-actions'], ['CircleCI', 'circleci'], ['Travis CI', 'travis-ci'], ['Ansible', 'ansible'], ['Terraform', 'terraform-icon'], ['Prometheus', 'prometheus'], ['Grafana', 'grafana'], ['Helm', 'helm'], ['Argo', 'argo-icon'], ['Sentry', 'sentry-icon'], ['Datadog', 'datadog-icon']]),
    standalone(),
  ),
  ...group('Cloud', 'standaloneIcon', logos([['Vercel', 'vercel-icon'], ['Netlify', 'netlify-icon'], ['Heroku', 'heroku-icon'], ['DigitalOcean', 'digital-ocean-icon'], ['Cloudflare', 'cloudflare-icon'], ['Linode', 'linode'], ['Oracle', 'oracle'], ['IBM', 'ibm'], ['OpenShift', 'openshift'], ['OpenStack', 'openstack']]), standalone()),
  ...group('Infrastructure', 'standaloneIcon', logos([['NGINX', 'nginx'], ['Apache', 'apache'], ['Kafka', 'kafka-icon'], ['RabbitMQ', 'rabbitmq-icon'], ['Traefik', 'traefik-proxy-icon'], ['Consul', 'consul'], ['Vault', 'vault-icon'], ['Envoy', 'envoy'], ['Red Hat', 'redhat-icon']]), standalone()),
];

/** Entries whose name or category holds the text, case-insensitive. */
export function searchShapes(text: string, library: readonly ShapeEntry[] = SHAPE_LIBRARY): ShapeEntry[] {
  const needle = text.trim().toLowerCase();
  if (!needle) return [...library];
  return library.filter((entry) => entry.name.toLowerCase().includes(needle) || entry.category.toLowerCase().includes(needle));
}

/** Categories in display order; unknown ones after, alphabetically. */
export function categoriesOf(entries: readonly ShapeEntry[]): string[] {
  const present = [...new Set(entries.map((e) => e.category))];
  const known = CATEGORY_ORDER.filter((c) => present.includes(c));
  const rest = present.filter((c) => !(CATEGORY_ORDER as readonly string[]).includes(c)).sort((a, b) => a.localeCompare(b));
  return [...known, ...rest];
}
